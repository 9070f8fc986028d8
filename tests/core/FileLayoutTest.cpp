// Where the configuration, pictures, profiles and textures are: beside the executable (the
// build tree, a portable copy) or, installed, in the user's config home and the shared data
// folder. Each case builds its own small prefix in a temporary folder.
#include "CoreFixture.h"

#include "core/Configuration.h"

#include <sys/stat.h>

namespace coretest {
namespace {

// Returns the whole file, or the marker "<unreadable>" when it cannot be opened, so a missing file
// fails an equality check with a readable value instead of comparing as empty bytes.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// A prefix under a temporary folder: <root>/usr/bin/quivra-cc and, when installed,
// <root>/usr/share/quivra-cc/quivra-cc.ini.
class PrefixTree {
public:
    // The root gets its trailing slash once, so every path below is plain concatenation; usr/bin
    // and home are made up front because every case needs the executable's folder and a home for
    // the layout environment, even when no file goes into them.
    explicit PrefixTree(const QString& root) : root_(root + '/') {
        QDir().mkpath(root_ + "usr/bin");
        QDir().mkpath(root_ + "home");
    }
    // Makes the parent folders first, then writes the text; an ASSERT_TRUE inside this void method
    // returns only from Put, so the calling test records the failure and carries on.
    void Put(const QString& relative, const QByteArray& text) const {
        QDir().mkpath(QFileInfo(root_ + relative).absolutePath());
        QFile f(root_ + relative);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QString Path(const QString& relative) const { return root_ + relative; }
    // Only this path's folder is ever created; the executable file itself never exists, so the
    // layout can depend only on the path and what lies beside it.
    QString Exe() const { return Path("usr/bin/quivra-cc"); }

private:
    QString root_;
};

// One row of the layout table: what the tree holds and what the program is given, then every field
// ChooseFileLayout is expected to return.
struct LayoutCase {
    const char* name;
    QStringList besideExe; // files put into usr/bin/
    bool sampleInstalled;  // usr/share/quivra-cc/quivra-cc.ini exists
    // Null passes an unset value, "" an empty one, and a value without "@" stays as written, as
    // "rel/xdg" does in the relative case.
    const char* xdg;       // XDG_CONFIG_HOME: null unset, "@" the tree's root + "xdg"
    QStringList arguments; // "@" in front: the tree's root + the rest
    bool installed;
    // Compared after resolve, so "@usr/bin/quivra-cc.ini" becomes <root>/usr/bin/quivra-cc.ini,
    // while a plain string such as "" is compared exactly as written.
    const char* config; // expected, relative to the tree's root unless absolute-looking
    const char* sample; // "" none
    bool dataPathes;
    const char* data;
    const char* profiles;
};

class FileLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// Builds a fresh tree for the row, calls ChooseFileLayout once with the executable's path, the
// resolved arguments and the environment, and checks all six returned fields against the row.
TEST_P(FileLayoutTest, ChoosesTheFolders) {
    const LayoutCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const PrefixTree tree(dir.path());
    for (const QString& name : c.besideExe)
        tree.Put("usr/bin/" + name, "[Dest]\n");
    if (c.sampleInstalled)
        tree.Put("usr/share/quivra-cc/quivra-cc.ini", "[Dest]\n");
    // Swaps a leading "@" for the tree's root: "@xdg/" becomes <root>/xdg/ and "@given.ini"
    // becomes <root>/given.ini; anything else passes through, so a relative XDG value reaches the
    // layout unchanged.
    const auto resolve = [&](const QString& s) {
        return s.startsWith('@') ? tree.Path(s.mid(1)) : s;
    };
    // The first member is the XDG config home, the second the home folder; a null row value gives
    // a default QString, and the unset and empty rows expect the same layout.
    core::TLayoutEnvironment env{c.xdg ? resolve(QString::fromLatin1(c.xdg)) : QString(),
                                 tree.Path("home")};
    QStringList args;
    for (const QString& a : c.arguments)
        args << resolve(a);

    const core::TFileLayout layout = core::ChooseFileLayout(tree.Exe(), args, env);
    EXPECT_EQ(layout.Installed, c.installed);
    EXPECT_EQ(layout.ConfigPath, resolve(QString::fromLatin1(c.config)));
    EXPECT_EQ(layout.SampleConfig, resolve(QString::fromLatin1(c.sample)));
    EXPECT_EQ(layout.DataPathesApply, c.dataPathes);
    EXPECT_EQ(layout.DataFolder, resolve(QString::fromLatin1(c.data)));
    EXPECT_EQ(layout.ProfilesFolder, resolve(QString::fromLatin1(c.profiles)));
}

// With no usable XDG config home, the user's configuration and profiles sit under
// home/.config/quivra-cc/.
const char* const kUserConfig = "@home/.config/quivra-cc/quivra-cc.ini";
const char* const kUserProfiles = "@home/.config/quivra-cc/Profiles/";
const char* const kShared = "@usr/share/quivra-cc/";
const char* const kSample = "@usr/share/quivra-cc/quivra-cc.ini";

// The case names become the test names, so each must be a valid gtest name of letters, digits and
// underscores. The designed-case row expects quivra-cc.ini although the file beside the executable
// is named quivra-cc.Ini.
INSTANTIATE_TEST_SUITE_P(
    Layouts, FileLayoutTest,
    ::testing::Values(
        // The executable's folder holds its configuration: the designed rules, even with an
        // installed sample next door.
        LayoutCase{"portable",
                   {"quivra-cc.ini"},
                   true,
                   nullptr,
                   {},
                   false,
                   "@usr/bin/quivra-cc.ini",
                   "",
                   true,
                   "@usr/bin/",
                   "@usr/bin/Profiles/"},
        LayoutCase{"portable_designed_case",
                   {"quivra-cc.Ini"},
                   true,
                   "@xdg",
                   {},
                   false,
                   "@usr/bin/quivra-cc.ini",
                   "",
                   true,
                   "@usr/bin/",
                   "@usr/bin/Profiles/"},
        LayoutCase{"portable_given_config",
                   {"quivra-cc.ini"},
                   true,
                   nullptr,
                   {"@given.ini"},
                   false,
                   "@given.ini",
                   "",
                   true,
                   "@usr/bin/",
                   "@usr/bin/Profiles/"},
        // Nothing beside the executable and nothing installed: still the designed rules (the
        // missing configuration is reported as designed), "DataPathes" not read.
        LayoutCase{"neither",
                   {},
                   false,
                   "@xdg",
                   {},
                   false,
                   "@usr/bin/quivra-cc.ini",
                   "",
                   false,
                   "@usr/bin/",
                   "@usr/bin/Profiles/"},
        LayoutCase{"neither_given_config",
                   {"other.ini"},
                   false,
                   nullptr,
                   {"@given.ini"},
                   false,
                   "@given.ini",
                   "",
                   false,
                   "@usr/bin/",
                   "@usr/bin/Profiles/"},
        // Installed.
        LayoutCase{"installed_xdg_unset",
                   {},
                   true,
                   nullptr,
                   {},
                   true,
                   kUserConfig,
                   kSample,
                   true,
                   kShared,
                   kUserProfiles},
        LayoutCase{"installed_xdg_empty",
                   {},
                   true,
                   "",
                   {},
                   true,
                   kUserConfig,
                   kSample,
                   true,
                   kShared,
                   kUserProfiles},
        LayoutCase{"installed_xdg_set",
                   {},
                   true,
                   "@xdg",
                   {"-TRAY"},
                   true,
                   "@xdg/quivra-cc/quivra-cc.ini",
                   kSample,
                   true,
                   kShared,
                   "@xdg/quivra-cc/Profiles/"},
        LayoutCase{"installed_xdg_trailing_slash",
                   {},
                   true,
                   "@xdg/",
                   {},
                   true,
                   "@xdg/quivra-cc/quivra-cc.ini",
                   kSample,
                   true,
                   kShared,
                   "@xdg/quivra-cc/Profiles/"},
        LayoutCase{"installed_xdg_relative_ignored",
                   {},
                   true,
                   "rel/xdg",
                   {},
                   true,
                   kUserConfig,
                   kSample,
                   true,
                   kShared,
                   kUserProfiles},
        LayoutCase{"installed_given_config",
                   {},
                   true,
                   "@xdg",
                   {"@given.ini", "DEBUG"},
                   true,
                   "@given.ini",
                   "",
                   true,
                   kShared,
                   "@xdg/quivra-cc/Profiles/"},
        // Another program's configuration beside it does not make the folder portable.
        LayoutCase{"installed_other_ini_beside",
                   {"quivra.ini"},
                   true,
                   nullptr,
                   {},
                   true,
                   kUserConfig,
                   kSample,
                   true,
                   kShared,
                   kUserProfiles}),
    [](const auto& instance) { return std::string(instance.param.name); });

// Copying the shipped sample: once, whole, never over an existing file.
TEST(ConfigFromSample, CopiesOnceAndNeverReplaces) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const PrefixTree tree(dir.path());
    // The exact bytes are checked after the copy, so the copy must be whole, not just present.
    tree.Put("sample.ini", "[Dest]\nVID=0x1209\n");
    const QString config = tree.Path("cfg/quivra-cc/quivra-cc.ini");
    QString error;

    // The cfg/quivra-cc folder does not exist yet; this first call must create it as well as the
    // file.
    ASSERT_TRUE(core::CreateConfigFromSample(tree.Path("sample.ini"), config, &error))
        << error.toStdString();
    EXPECT_EQ(ReadAll(config), "[Dest]\nVID=0x1209\n");

    // The user edits it; a later start and a changed sample leave it alone.
    tree.Put("cfg/quivra-cc/quivra-cc.ini", "[Dest]\nVID=1\n");
    // Changing the sample is what proves the second call copies nothing: were it copied, the
    // config would read VID=2.
    tree.Put("sample.ini", "[Dest]\nVID=2\n");
    // Returns true although it copies nothing: an existing configuration counts as success.
    ASSERT_TRUE(core::CreateConfigFromSample(tree.Path("sample.ini"), config, &error));
    EXPECT_EQ(ReadAll(config), "[Dest]\nVID=1\n");
    // No temporary copies are left beside it.
    EXPECT_EQ(QDir(tree.Path("cfg/quivra-cc")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"quivra-cc.ini"});
}

TEST(ConfigFromSample, FailsWithTheReasonAndCreatesNothing) {
    struct Case {
        const char* name;
        const char* sample; // relative to the tree
        const char* config;
        const char* reason; // part of the error
    };
    // Each case must return false, name its reason in the error, and leave neither the config nor
    // the dangling link's target behind.
    const Case cases[] = {
        {"sample missing", "none.ini", "cfg/a.ini", "none.ini"},
        {"sample is a folder", "folder", "cfg/b.ini", "not a regular file"},
        {"folder cannot be made", "sample.ini", "blocker/c.ini", "cannot create the folder"},
        {"a symbolic link to nothing", "sample.ini", "dangling.ini",
         "dangling.ini: a symbolic link to "},
    };
    // Every case gets its own temporary tree, so a file left by one case cannot change the outcome
    // of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const PrefixTree tree(dir.path());
        tree.Put("sample.ini", "[Dest]\n");
        // A plain file named "blocker" means the folder for blocker/c.ini cannot be made.
        tree.Put("blocker", "a file where a folder would go");
        QDir().mkpath(tree.Path("folder"));
        // The link points at moved/quivra-cc.ini, which never exists; the check below shows the
        // copy did not write through the link and create its target.
        ASSERT_TRUE(QFile::link(tree.Path("moved/quivra-cc.ini"), tree.Path("dangling.ini")));
        QString error;
        EXPECT_FALSE(
            core::CreateConfigFromSample(tree.Path(c.sample), tree.Path(c.config), &error));
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.reason))) << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(tree.Path(c.config)));
        EXPECT_FALSE(QFileInfo::exists(tree.Path("moved/quivra-cc.ini")));
    }
}

TEST(ConfigFromSample, UnwritableFolderFailsWithTheSystemsReason) {
    // Root ignores folder permissions, so a locked folder would not make the copy fail.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into any folder";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const PrefixTree tree(dir.path());
    tree.Put("sample.ini", "[Dest]\n");
    QDir().mkpath(tree.Path("locked"));
    ::chmod(QFile::encodeName(tree.Path("locked")).constData(), 0500);
    QString error;
    // Only a non-empty error is checked, since the system's wording is not fixed; the folder is
    // given back its write permission afterwards.
    EXPECT_FALSE(core::CreateConfigFromSample(tree.Path("sample.ini"),
                                              tree.Path("locked/quivra-cc.ini"), &error));
    EXPECT_FALSE(error.isEmpty());
    ::chmod(QFile::encodeName(tree.Path("locked")).constData(), 0700);
}

// The core started as an installed program.
class InstalledCoreTest : public CoreTest {
protected:
    // Puts the sample at usr/share/quivra-cc/quivra-cc.ini and sets the executable path and
    // environment, so each Start below runs as a program installed under this prefix, with
    // <root>/xdg as the config home.
    void SetUp() override {
        CoreTest::SetUp();
        tree = std::make_unique<PrefixTree>(dir.path());
        tree->Put("usr/share/quivra-cc/quivra-cc.ini", kConfig);
        exePath = tree->Exe();
        environment = core::TLayoutEnvironment{tree->Path("xdg"), tree->Path("home")};
    }
    std::unique_ptr<PrefixTree> tree;
};

// No configuration exists in the config home, so the first start copies the sample there byte for
// byte. It keeps the profiles beside the copy and takes images and textures from the shared
// folder.
TEST_F(InstalledCoreTest, FirstStartCopiesTheSampleIntoTheConfigHome) {
    Start();
    const QString user = tree->Path("xdg/quivra-cc/");
    EXPECT_TRUE(core->ErrMsg.isEmpty()) << core->ErrMsg.toStdString();
    EXPECT_EQ(core->ConfigPath(), user + "quivra-cc.ini");
    EXPECT_EQ(ReadAll(user + "quivra-cc.ini"), kConfig);
    EXPECT_EQ(core->Config.DestPid, 0xA7B1);
    EXPECT_EQ(core->PathToProfiles, user + "Profiles/");
    EXPECT_EQ(core->PathToImages, tree->Path("usr/share/quivra-cc/Images/"));
    EXPECT_EQ(core->PathToTextures, tree->Path("usr/share/quivra-cc/"));
    EXPECT_TRUE(core->FileLayout().Installed);
}

// The user's file must be read as it is, not replaced by the sample: its PID is used, and it still
// holds exactly one 0x4242. Its DataPathes entry sets only the images folder; profiles keep the
// config home's default.
TEST_F(InstalledCoreTest, TheUsersConfigurationAndItsDataPathesWin) {
    tree->Put("xdg/quivra-cc/quivra-cc.ini",
              "[Dest]\nVID=0x1209\nPID=0x4242\n[DataPathes]\nImages=/srv/pics/\n");
    Start();
    EXPECT_EQ(core->Config.DestPid, 0x4242);
    EXPECT_EQ(ReadAll(tree->Path("xdg/quivra-cc/quivra-cc.ini")).count("0x4242"), 1);
    EXPECT_EQ(core->PathToImages, "/srv/pics/");
    EXPECT_EQ(core->PathToProfiles, tree->Path("xdg/quivra-cc/Profiles/")); // not overridden
}

// A configuration given on the command line is read directly, and its DataPathes apply; no copy of
// the sample appears in the config home.
TEST_F(InstalledCoreTest, AConfigurationOnTheCommandLineIsUsedAndNothingIsCopied) {
    tree->Put("given.ini", "[Dest]\nPID=0x4343\n[DataPathes]\nProfiles=/srv/prof/\n");
    Start({tree->Path("given.ini")});
    EXPECT_EQ(core->ConfigPath(), tree->Path("given.ini"));
    EXPECT_EQ(core->Config.DestPid, 0x4343);
    EXPECT_EQ(core->PathToProfiles, "/srv/prof/");
    EXPECT_FALSE(QFileInfo::exists(tree->Path("xdg/quivra-cc/quivra-cc.ini")));
}

// A plain file at <root>/xdg stops the config folder from being made. The start must then report
// the missing configuration with that reason, show exactly one message equal to ErrMsg, and leave
// by the tray exit.
TEST_F(InstalledCoreTest, AnUncreatableConfigurationIsReportedMissingWithTheReason) {
    tree->Put("xdg", "a file where the config home would be");
    Start();
    EXPECT_TRUE(core->ErrMsg.startsWith(core::kNoConfigMessage)) << core->ErrMsg.toStdString();
    EXPECT_TRUE(core->ErrMsg.contains(QStringLiteral("cannot create the folder")));
    ASSERT_TRUE(WaitFor([&] { return view.trayExits > 0; }));
    EXPECT_EQ(view.messages, std::vector<QString>{core->ErrMsg});
}

} // namespace
} // namespace coretest
