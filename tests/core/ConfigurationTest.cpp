// The configuration file and the command line: where the file is, how values are read, the
// "DataPathes" rule, DEBUG, and the fatal error of a missing file.
#include "CoreFixture.h"

#include "core/Configuration.h"

#include <functional>

#include <sys/stat.h>

namespace coretest {
namespace {

// The expected value is the 16-bit DestVid after parsing the text of a VID key, or after the key
// is left out.
struct VidCase {
    const char* name;
    const char* value; // null: key missing
    uint16_t expected;
};

class ConfigVidTest : public CoreTest, public ::testing::WithParamInterface<VidCase> {};

// PID is fixed so only VID varies. ErrMsg stays empty in every case, so an unparsable VID is not a
// start-up error.
TEST_P(ConfigVidTest, ReadsTheIdentifier) {
    const VidCase& c = GetParam();
    QByteArray ini = "[Dest]\nPID=1\n";
    if (c.value)
        ini += QByteArray("VID=") + c.value + "\n";
    WriteConfig(ini);
    Start();
    EXPECT_EQ(core->Config.DestVid, c.expected);
    EXPECT_TRUE(core->ErrMsg.isEmpty());
}

// "$" and "0x" both mark hexadecimal. 70000 keeps its low 16 bits: 70000 − 65536 = 4464. −1
// becomes 0xFFFF, and junk, empty and missing values all read as 0.
INSTANTIATE_TEST_SUITE_P(
    Values, ConfigVidTest,
    ::testing::Values(VidCase{"decimal", "9025", 0x2341}, VidCase{"dollar", "$2341", 0x2341},
                      VidCase{"zero_x", "0x2341", 0x2341}, VidCase{"low16", "70000", 4464},
                      VidCase{"negative", "-1", 0xFFFF}, VidCase{"junk", "12ab", 0},
                      VidCase{"empty", "", 0}, VidCase{"missing", nullptr, 0}),
    [](const auto& instance) { return std::string(instance.param.name); });

// The configuration is read by a plain function of the document, without a core.
TEST(CplConfig, ReadsTheDocumentWithTheDefaultsOfMissingKeys) {
    // The expected fields come straight from ReadCplConfig. The empty-document row shows the
    // defaults: interval 500, count 5, identifiers 0.
    struct Case {
        const char* name;
        const char* ini;
        int interval, count;
        uint16_t destVid, srcBootButton;
        bool showProfiles = false;
    };
    // A negative interval reads as 0, and 0x10 as 16. Section and key names match in any letter
    // case. A non-numeric ShowProfiles reads as false.
    const Case cases[] = {
        {"empty document", "", 500, 5, 0, 0},
        {"negative pause is no pause", "[HID_Read]\nInterval=-5\nCount=2\n", 0, 2, 0, 0},
        {"hexadecimal values", "[HID_Read]\nInterval=0x10\n[Dest]\nVID=$1209\n", 16, 5, 0x1209, 0},
        {"identifiers keep 16 bits", "[Dest]\nVID=0x11209\n[Source]\nBootButton=1\n", 500, 5,
         0x1209, 1},
        {"profiles page shown", "[common]\nshowprofiles=1\n", 500, 5, 0, 0, true},
        {"profiles page hidden by 0", "[Common]\nShowProfiles=0\n", 500, 5, 0, 0, false},
        {"profiles key not a number", "[Common]\nShowProfiles=yes\n", 500, 5, 0, 0, false},
    };
    // Each case parses its own document. SCOPED_TRACE tags any failure with the case name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::IniDocument doc;
        doc.LoadFromBytes(QByteArray(c.ini));
        const core::TCplConfig config = core::ReadCplConfig(doc);
        EXPECT_EQ(config.HID_Read_Interval, c.interval);
        EXPECT_EQ(config.HID_Read_Count, c.count);
        EXPECT_EQ(config.DestVid, c.destVid);
        EXPECT_EQ(config.SrcBootButton, c.srcBootButton);
        EXPECT_EQ(config.ShowProfiles, c.showProfiles);
    }
}

// $10001 is 65537, whose low 16 bits give 1. The padded " 02.00 " is trimmed.
TEST_F(CoreTest, ReadsEveryKeyWithItsDefault) {
    WriteConfig("[Dest]\nVID=1\nPID=2\nFmwVer=01.03\nBootButton=$10001\n"
                "[Source]\nVID=3\nPID=4\nFmwVer= 02.00 \nBootButton=0\n");
    Start();
    EXPECT_EQ(core->Config.DestVid, 1);
    EXPECT_EQ(core->Config.DestPid, 2);
    EXPECT_EQ(core->Config.SrcVid, 3);
    EXPECT_EQ(core->Config.SrcPid, 4);
    EXPECT_EQ(core->Config.DestFmwVer, "01.03");
    EXPECT_EQ(core->Config.SrcFmwVer, "02.00");
    EXPECT_EQ(core->Config.DestBootButton, 1); // low 16 bits of 0x10001
    EXPECT_EQ(core->Config.SrcBootButton, 0);
    EXPECT_EQ(core->Config.HID_Read_Interval, 500); // "HID_Read" missing: the defaults
    EXPECT_EQ(core->Config.HID_Read_Count, 5);
    // "BootButton" 0 in "Source" hides only the indicator's bootloader button.
    EXPECT_TRUE(view.Called("hide:RavadOroraGoBoot"));
    EXPECT_FALSE(view.Called("hide:TrackerGoBoot"));
}

// configFound is judged by an empty ErrMsg. debugLevel is the DebugLevel expected after Start.
struct ArgsCase {
    const char* name;
    QStringList args;
    bool configFound; // the default file exists in every case
    int debugLevel;
};

class ConfigArgsTest : public CoreTest, public ::testing::WithParamInterface<ArgsCase> {};

// The default file is always written. Its PID 0xA7B1 shows whenever that file, and not another,
// was read.
TEST_P(ConfigArgsTest, ChoosesTheFileAndDebug) {
    const ArgsCase& c = GetParam();
    WriteConfig();
    Start(c.args);
    EXPECT_EQ(core->ErrMsg.isEmpty(), c.configFound) << core->ErrMsg.toStdString();
    EXPECT_EQ(core->DebugLevel, c.debugLevel);
    if (c.configFound) {
        EXPECT_EQ(core->Config.DestPid, 0xA7B1);
    }
}

// A first argument of "-TRAY" or "-x" leaves the default file in use. A bare "DEBUG" first is
// taken as the file name and still sets debug, and a lower-case "debug" later in the line counts
// too.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, ConfigArgsTest,
    ::testing::Values(ArgsCase{"none", {}, true, 0},
                      ArgsCase{"tray", {"-TRAY"}, true, 0}, // the autostart entry's " -TRAY"

                      ArgsCase{"debug_only", {"DEBUG"}, false, 1}, // "DEBUG" is the file name
                      ArgsCase{"debug_lower_second", {"-TRAY", "debug"}, true, 1},
                      ArgsCase{"debug_mixed", {"-x", "y", "DeBuG"}, true, 1},
                      ArgsCase{"missing_path", {"/nonexistent/q.ini"}, false, 0}),
    [](const auto& instance) { return std::string(instance.param.name); });

// A file path given first, followed by DEBUG, is both read and reported by ConfigPath.
TEST_F(CoreTest, ConfigurationGivenAsFirstArgument) {
    WriteFile("other.ini", "[Dest]\nVID=0x1209\nPID=0x4242\n");
    Start({dir.filePath("other.ini"), "DEBUG"});
    EXPECT_TRUE(core->ErrMsg.isEmpty());
    EXPECT_EQ(core->Config.DestPid, 0x4242);
    EXPECT_EQ(core->DebugLevel, 1);
    EXPECT_EQ(core->ConfigPath(), dir.filePath("other.ini"));
}

// No WriteConfig call is made here, so no file exists. Unlike a missing key, the missing file
// leaves even the interval and count at 0.
TEST_F(CoreTest, MissingConfigurationEndsThroughTheExitTimer) {
    Start();
    EXPECT_EQ(core->ErrMsg, core::kNoConfigMessage);
    // The 500 ms exit timer may already tick inside the first scan's waits.
    EXPECT_EQ(core->Config.DestVid, 0);
    EXPECT_EQ(core->Config.HID_Read_Interval, 0);
    EXPECT_EQ(core->Config.HID_Read_Count, 0);
    // Without a configuration no device carries the identifiers 0:0.
    EXPECT_EQ(core->TrackerStatusLine(), core::kDisconnected);
    // The exit runs from the timer, so the test waits for it. It must happen once, showing the
    // message once, and leave the timer stopped.
    ASSERT_TRUE(WaitFor([&] { return view.trayExits > 0; }));
    EXPECT_EQ(view.messages, std::vector<QString>{core::kNoConfigMessage});
    EXPECT_EQ(view.trayExits, 1);
    EXPECT_FALSE(core->tmExit.isActive());
}

// A configuration path that names no regular file (a named pipe would block a reader for ever)
// or a symbolic link to nothing is refused at once and ends the start-up with the reason.
TEST_F(CoreTest, ConfigurationThatIsNoFileEndsWithItsReason) {
    // Both cases use the default configuration name; nowhere lies in a folder that is never
    // created.
    const QString config = dir.filePath(QStringLiteral("quivra-cc.ini"));
    const QString nowhere = dir.filePath(QStringLiteral("moved/quivra-cc.ini"));
    const struct {
        const char* name;
        std::function<bool()> make;
        QString reason;
    } cases[] = {
        {"a named pipe", [&] { return ::mkfifo(QFile::encodeName(config).constData(), 0600) == 0; },
         config + ": not a regular file (a named pipe)"},
        {"a dangling symbolic link", [&] { return QFile::link(nowhere, config); },
         config + ": a symbolic link to " + nowhere + ", which does not exist"},
    };
    // Each case resets the core and removes the previous path before making its own. The message
    // list and exit count are reset too, so each case checks its own exit.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        core.reset();
        QFile::remove(config);
        ASSERT_TRUE(c.make());
        view.messages.clear();
        view.trayExits = 0;
        Start();
        // The reason only has to be contained in ErrMsg, but the message shown must be the whole
        // ErrMsg.
        EXPECT_TRUE(core->ErrMsg.contains(c.reason)) << core->ErrMsg.toStdString();
        ASSERT_TRUE(WaitFor([&] { return view.trayExits > 0; }));
        EXPECT_EQ(view.messages, std::vector<QString>{core->ErrMsg});
    }
}

// An input manager whose Initialize always returns −1.
class FailingInput : public TdxInputManager {
public:
    int Initialize() override { return -1; }
};

TEST_F(CoreTest, InputManagerFailureEndsWithDirectXError) {
    WriteConfig();
    // The factory is swapped before Start, so the core is built with FailingInput.
    inputFactory = [] { return std::make_unique<FailingInput>(); };
    Start();
    EXPECT_EQ(core->ErrMsg, core::kDirectXErrorMessage);
    EXPECT_EQ(core->Config.DestPid, 0xA7B1); // the start-up goes on regardless
    ASSERT_TRUE(WaitFor([&] { return view.trayExits > 0; }));
    EXPECT_EQ(view.messages, std::vector<QString>{core::kDirectXErrorMessage});
}

// exeIniName is the file written into the test folder, which serves as the executable's folder.
// fromFile tells whether the [DataPathes] values are expected to apply.
struct PathsCase {
    const char* name;
    bool exeIniExists; // quivra-cc.ini (any letter case) beside the executable
    const char* exeIniName;
    bool fromFile;
};

class DataPathesTest : public CoreTest, public ::testing::WithParamInterface<PathsCase> {};

// The paths come from the given file only when a quivra-cc.ini, in any letter case, lies in that
// folder. Otherwise they are the folder plus "Images/" and "Profiles/".
TEST_P(DataPathesTest, ReadOnlyWhenTheExecutableIniExists) {
    const PathsCase& c = GetParam();
    if (c.exeIniExists)
        WriteFile(c.exeIniName, "[Dest]\n");
    WriteFile("given.ini", "[DataPathes]\nImages=/srv/pics\nProfiles=rel/prof/\n");
    Start({dir.filePath("given.ini")});
    const QString folder = dir.path() + "/";
    if (c.fromFile) {
        // The values are not normalised: no slash is added to "/srv/pics", and the relative path
        // stays relative.
        EXPECT_EQ(core->PathToImages, "/srv/pics"); // used exactly as written
        EXPECT_EQ(core->PathToProfiles, "rel/prof/");
    } else {
        EXPECT_EQ(core->PathToImages, folder + "Images/");
        EXPECT_EQ(core->PathToProfiles, folder + "Profiles/");
    }
}

// "quivra.ini" does not count, while "quivra-cc.Ini" does.
INSTANTIATE_TEST_SUITE_P(Rule, DataPathesTest,
                         ::testing::Values(PathsCase{"absent", false, "", false},
                                           PathsCase{"lower", true, "quivra-cc.ini", true},
                                           PathsCase{"designed", true, "quivra-cc.Ini", true},
                                           PathsCase{"other_name", true, "quivra.ini", false}),
                         [](const auto& instance) { return std::string(instance.param.name); });

// ChangeFileExt swaps or appends an extension only on the last path part, so the dot in "b.d" is
// kept. ExecutableFolder keeps the trailing slash. A first argument of "-TRAY" still gives the
// default path.
TEST(ConfigurationFunctions, PathHelpers) {
    EXPECT_EQ(core::ChangeFileExt("/a/b/quivra-cc", ".ini"), "/a/b/quivra-cc.ini");
    EXPECT_EQ(core::ChangeFileExt("/a/b.d/q.exe", ".ini"), "/a/b.d/q.ini");
    EXPECT_EQ(core::ChangeFileExt("/a/b.d/q", ".ini"), "/a/b.d/q.ini");
    EXPECT_EQ(core::ExecutableFolder("/a/b/q"), "/a/b/");
    EXPECT_EQ(core::ConfigFilePath("/a/q", {}), "/a/q.ini");
    EXPECT_EQ(core::ConfigFilePath("/a/q", {"-TRAY"}), "/a/q.ini");
    EXPECT_EQ(core::ConfigFilePath("/a/q", {"x.ini", "DEBUG"}), "x.ini");
}

} // namespace
} // namespace coretest
