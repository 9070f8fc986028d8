// The profile store: what a load puts into the core, the files a save writes (golden text and
// bytes), the save question's answers, failed reads and writes and saves killed mid-way. The
// profiles list and the copies and renames of profile files: ProfileFilesTest.cpp.
#include "CoreFixture.h"
#include "FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringEncoder>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>
#include <random>

namespace {

using coretest::CoreTest;

QByteArray Golden(const char* name) {
    QFile f(QStringLiteral(QCC_PROFILE_DATA) + QString::fromLatin1(name));
    if (!f.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing golden file " << name;
    return f.readAll();
}

class ProfileStoreTest : public CoreTest {
protected:
    // The default profiles folder of the fixture's executable.
    QString ProfilesDir() const { return dir.filePath(QStringLiteral("Profiles")) + u'/'; }
    QString ProfilePath(const QString& name) const {
        return ProfilesDir() + name + QStringLiteral(".ini");
    }
    void WriteProfile(const QString& name, const QByteArray& bytes) {
        ASSERT_TRUE(QDir().mkpath(ProfilesDir()));
        QFile f(ProfilePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // The file's bytes; empty for a missing file.
    QByteArray ReadProfile(const QString& name) const {
        QFile f(ProfilePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Starts the core with these bytes as Default.ini.
    void StartWithDefault(const QByteArray& bytes) {
        WriteProfile(QStringLiteral("Default"), bytes);
        Start();
    }
    HotKeyRec& Slot(int n) { return core->Bindings.HotKeys[static_cast<std::size_t>(n - 1)]; }
    void SetBrightness(int blue, int red, int ir) {
        core->Profile.BrightLedBlue = blue;
        core->Profile.BrightLedRed = red;
        core->Profile.BrightLedIR = ir;
    }
    void ExpectBrightness(int blue, int red, int ir) {
        EXPECT_EQ(core->Profile.BrightLedBlue, blue);
        EXPECT_EQ(core->Profile.BrightLedRed, red);
        EXPECT_EQ(core->Profile.BrightLedIR, ir);
    }
    // An edit as a page makes it: a value changes, the profile is marked changed.
    void EditBlue(int blue) {
        core->Profile.BrightLedBlue = blue;
        core->SetProfileChanged(true);
    }
    int Save(bool ask) { return core->SaveProfile(ask, QStringLiteral("ProfileStoreTest")); }
};

TEST_F(ProfileStoreTest, FirstRunLoadsDefaultsAndCreatesNothing) {
    Start();
    EXPECT_EQ(core->Profile.GetCurrentProfileName(), "Default");
    ASSERT_TRUE(core->Profile.CurrentProfile);
    EXPECT_EQ(core->Profile.CurrentProfile->FileName(), ProfilePath(QStringLiteral("Default")));
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(Slot(n).InputType.isEmpty());
        EXPECT_EQ(Slot(n).Key, 0);
        EXPECT_FALSE(Slot(n).Active);
    }
    EXPECT_TRUE(core->FlgOffCenter());
    ExpectBrightness(255, 255, 125);
    EXPECT_FALSE(core->ProfileChanged());
    EXPECT_FALSE(QFileInfo::exists(ProfilesDir())) << "loading creates no folder and no file";
    EXPECT_TRUE(view.messages.empty());

    // A clean profile is not written, asked or not.
    EXPECT_EQ(Save(true), 6);
    EXPECT_EQ(Save(false), 6);
    EXPECT_FALSE(QFileInfo::exists(ProfilesDir()));
    EXPECT_TRUE(view.messages.empty());
}

TEST_F(ProfileStoreTest, StartupLoadsDefaultIntoTheCoreAndTheSliders) {
    StartWithDefault("[OffValue]\nCenter=0\n[BrightNess]\nBlue=1\nRed=2\nIR=3\n");
    EXPECT_FALSE(core->FlgOffCenter());
    ExpectBrightness(1, 2, 3);
    EXPECT_TRUE(view.Called("sliders:1,2,3"));
    EXPECT_FALSE(core->ProfileChanged());
}

TEST_F(ProfileStoreTest, FirstSaveCreatesFolderAndFileInTheDesignedLayout) {
    Start();
    int fired = 0;
    Slot(2).Action = [&fired] { ++fired; };
    Slot(1).InputType = QStringLiteral("Keyboard");
    Slot(1).Key = 0x4041; // Ctrl+A
    Slot(2).InputType = QStringLiteral("Pad Ω");
    Slot(2).Key = 3;
    Slot(2).Active = true;
    Slot(3).InputType = QStringLiteral("Keyboard");
    Slot(3).Key = 123;
    Slot(5).InputType = QStringLiteral("Стик");
    Slot(5).Key = 7;
    core->SetFlgOffCenter(false);
    SetBrightness(10, 20, 30);
    core->SetProfileChanged(true);

    EXPECT_EQ(Save(false), 6);
    EXPECT_EQ(ReadProfile(QStringLiteral("Default")), Golden("created.ini"));
    EXPECT_TRUE(view.messages.empty()) << "no question without Ask";
    EXPECT_FALSE(core->ProfileChanged());

    // The save reloads the file: values as written, Active recomputed, actions kept.
    EXPECT_TRUE(Slot(1).Active);
    EXPECT_FALSE(Slot(2).Active) << "the pad is not attached";
    EXPECT_EQ(Slot(2).InputType, "Pad Ω");
    ASSERT_TRUE(Slot(2).Action);
    Slot(2).Action();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(core->FlgOffCenter());
    ExpectBrightness(10, 20, 30);
}

TEST_F(ProfileStoreTest, FileWithOnlyCommonKeepsItAndGetsTheSectionsAppended) {
    StartWithDefault(Golden("common_only.ini"));
    for (int n = 1; n <= 5; ++n)
        EXPECT_TRUE(Slot(n).InputType.isEmpty()) << n;
    EXPECT_TRUE(core->FlgOffCenter());
    ExpectBrightness(255, 255, 125);

    core->Profile.BrightLedRed = 100;
    core->SetProfileChanged(true);
    EXPECT_EQ(Save(false), 6);
    EXPECT_EQ(ReadProfile(QStringLiteral("Default")), Golden("common_saved.ini"));
}

TEST_F(ProfileStoreTest, UnknownSectionsAndKeysSurviveASave) {
    StartWithDefault(Golden("unknown_keys.ini"));
    EXPECT_EQ(Slot(1).InputType, "Keyboard") << "names match without regard to case";
    EXPECT_EQ(Slot(1).Key, 123) << "\"$7B\" is hexadecimal";
    EXPECT_TRUE(Slot(1).Active);
    EXPECT_EQ(Slot(3).Key, 0x20);
    EXPECT_FALSE(Slot(3).Active) << "a key without a device type binds nothing";
    ExpectBrightness(7, 255, 125);

    core->Profile.BrightLedIR = 0;
    core->SetProfileChanged(true);
    EXPECT_EQ(Save(false), 6);
    // Keys change in place, new ones go to the end of their section, new sections to the end
    // of the file; comments and blank lines go.
    EXPECT_EQ(ReadProfile(QStringLiteral("Default")), Golden("unknown_keys_saved.ini"));
}

struct CenterCase {
    const char* file;
    bool offCenter;
};

class ProfileCenterTest : public ProfileStoreTest,
                          public ::testing::WithParamInterface<CenterCase> {};

TEST_P(ProfileCenterTest, LoadsTheOffModeThroughTheSetter) {
    const CenterCase& c = GetParam();
    Start(); // Default: return to centre
    const QByteArray text = QByteArray("[OffValue]\n") + c.file + "\n";
    WriteProfile(QStringLiteral("Game"), text);
    view.calls.clear();

    core->LoadProfile(QStringLiteral("Game"));
    EXPECT_EQ(core->FlgOffCenter(), c.offCenter);
    // The bindings page shows a changed off-mode; the load marks nothing and writes nothing.
    EXPECT_EQ(view.Called("offmode:keep"), !c.offCenter);
    EXPECT_FALSE(core->ProfileChanged());
    EXPECT_EQ(ReadProfile(QStringLiteral("Game")), text);
    EXPECT_EQ(core->Profile.GetCurrentProfileName(), "Game");
}

INSTANTIATE_TEST_SUITE_P(
    Values, ProfileCenterTest,
    ::testing::Values(CenterCase{"Center=0", false}, CenterCase{"center = $0", false},
                      CenterCase{"Center=1", true}, CenterCase{"Center=-3", true},
                      CenterCase{"Center=yes", true},                             // not a number
                      CenterCase{"Center=", true}, CenterCase{"Other=0", true})); // missing key

struct BrightnessCase {
    const char* file;
    int blue, red, ir;
};

class ProfileBrightnessTest : public ProfileStoreTest,
                              public ::testing::WithParamInterface<BrightnessCase> {};

TEST_P(ProfileBrightnessTest, KeptAsRead) {
    const BrightnessCase& c = GetParam();
    StartWithDefault(QByteArray("[BrightNess]\n") + c.file);
    ExpectBrightness(c.blue, c.red, c.ir);
    EXPECT_FALSE(core->ProfileChanged());
}

INSTANTIATE_TEST_SUITE_P(Values, ProfileBrightnessTest,
                         ::testing::Values(BrightnessCase{"Blue=300\nRed=-5\nIR=0\n", 300, -5, 0},
                                           BrightnessCase{"Blue=$10\nRed=0x20\nIR=7\n", 16, 32, 7},
                                           BrightnessCase{"Blue=abc\nRed=\nIR=1.5\n", 255, 255,
                                                          125},
                                           BrightnessCase{"IR=99999999999\n", 255, 255, 125}));

TEST_F(ProfileStoreTest, SlotsLoadTheirBindingAndKeepTheirAction) {
    Start();
    core->Bindings.AttachedJoylist.push_back(TJoyStatus{QStringLiteral("Pad"), 0, {}});
    int fired = 0;
    for (int n = 1; n <= 3; ++n) {
        Slot(n).Action = [&fired, n] { fired += n; };
        Slot(n).Active = true;
    }
    WriteProfile(QStringLiteral("Game"),
                 "[Hotkey1]\nInputType=Pad\nKey=4\n[Hotkey2]\nInputType=Gone\nKey=2\n"
                 "[Hotkey3]\nInputType=Keyboard\nKey=x\n[Hotkey4]\nInputType=Keyboard\nKey=65\n"
                 "[Hotkey5]\nInputType=keyboard\nKey=66\n");
    core->LoadProfile(QStringLiteral("Game"));

    struct Expect {
        const char* type;
        int key;
        bool active;
    };
    const Expect expected[] = {
        {"Pad", 4, true},        // the controller is attached
        {"Gone", 2, false},      // not attached: inactive although it was active
        {"Keyboard", 0, false},  // not a number: no key
        {"Keyboard", 65, true},  // slot 4 is loaded like the others
        {"keyboard", 66, false}, // "Keyboard" is matched exactly
    };
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        const Expect& e = expected[n - 1];
        EXPECT_EQ(Slot(n).InputType, QString::fromUtf8(e.type));
        EXPECT_EQ(Slot(n).Key, e.key);
        EXPECT_EQ(Slot(n).Active, e.active);
    }
    for (int n = 1; n <= 3; ++n)
        Slot(n).Action();
    EXPECT_EQ(fired, 1 + 2 + 3);
}

TEST_F(ProfileStoreTest, EmptyNameDiscardsUnsavedEdits) {
    StartWithDefault("[Hotkey1]\nInputType=Keyboard\nKey=65\n[BrightNess]\nBlue=9\n");
    Slot(1).InputType = QStringLiteral("Pad");
    Slot(1).Key = 3;
    core->SetFlgOffCenter(false);
    EditBlue(50);

    core->LoadProfile(QString());
    EXPECT_EQ(Slot(1).InputType, "Keyboard");
    EXPECT_EQ(Slot(1).Key, 65);
    EXPECT_TRUE(core->FlgOffCenter());
    ExpectBrightness(9, 255, 125);
    EXPECT_FALSE(core->ProfileChanged());
    EXPECT_EQ(core->Profile.GetCurrentProfileName(), "Default");
}

TEST_F(ProfileStoreTest, FileNameJoinsFolderAndNameAsWritten) {
    Start();
    struct Case {
        QString folder, name, file, current;
    };
    const Case cases[] = {
        {dir.path() + QStringLiteral("/p/"), QStringLiteral("my.set"),
         dir.path() + QStringLiteral("/p/my.set.ini"), QStringLiteral("my.set")},
        // No delimiter is inserted: the folder text is a prefix of the file name.
        {dir.path() + QStringLiteral("/pre_"), QStringLiteral("Game"),
         dir.path() + QStringLiteral("/pre_Game.ini"), QStringLiteral("pre_Game")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        core->PathToProfiles = c.folder;
        core->LoadProfile(c.name);
        EXPECT_EQ(core->Profile.CurrentProfile->FileName(), c.file);
        EXPECT_EQ(core->Profile.GetCurrentProfileName(), c.current);
        EditBlue(1);
        EXPECT_EQ(Save(false), 6);
        EXPECT_TRUE(QFileInfo(c.file).isFile());
    }
    core->Profile.CurrentProfile.reset();
    EXPECT_EQ(core->Profile.GetCurrentProfileName(), "");
}

// The same profile in each encoding a file may come in: read right and written back in it.
struct EncodingCase {
    const char* name;
    const char* mark;  // byte-order mark
    const char* codec; // QStringEncoder name
    bool crlf;
};

class ProfileEncodingTest : public ProfileStoreTest,
                            public ::testing::WithParamInterface<EncodingCase> {
protected:
    static QByteArray Encoded(const QByteArray& utf8, const EncodingCase& c) {
        QString text = QString::fromUtf8(utf8);
        if (c.crlf)
            text.replace(u'\n', QStringLiteral("\r\n"));
        QStringEncoder encoder(c.codec);
        EXPECT_TRUE(encoder.isValid()) << c.codec;
        QByteArray bytes = QByteArray(c.mark) + QByteArray(encoder.encode(text));
        EXPECT_FALSE(encoder.hasError());
        return bytes;
    }
};

TEST_P(ProfileEncodingTest, SavedBackInTheFilesEncoding) {
    const EncodingCase& c = GetParam();
    StartWithDefault(Encoded(Golden("encoded.ini"), c));
    EXPECT_EQ(Slot(1).InputType, "Джойстик");
    EXPECT_EQ(core->Profile.CurrentProfile->ReadString(QStringLiteral("Common"),
                                                       QStringLiteral("Application"), {}),
              "ИГРА.EXE");
    EditBlue(40);
    EXPECT_EQ(Save(false), 6);
    EXPECT_EQ(ReadProfile(QStringLiteral("Default")), Encoded(Golden("encoded_saved.ini"), c));
}

INSTANTIATE_TEST_SUITE_P(Encodings, ProfileEncodingTest,
                         ::testing::Values(EncodingCase{"Utf8", "", "UTF-8", false},
                                           EncodingCase{"Utf8Bom", "\xEF\xBB\xBF", "UTF-8", false},
                                           EncodingCase{"Utf16LE", "\xFF\xFE", "UTF-16LE", true},
                                           EncodingCase{"Utf16BE", "\xFE\xFF", "UTF-16BE", true},
                                           EncodingCase{"Windows1251", "", "windows-1251", true}),
                         [](const ::testing::TestParamInfo<EncodingCase>& param) {
                             return param.param.name;
                         });

// Values in quotes read without them, in the bindings, the brightness and the Common section
// the profiles list shows; a save writes the values the core holds, plainly, and keeps the
// quotes of the entries it does not write.
TEST_F(ProfileStoreTest, QuotedValuesAreReadWithoutTheirQuotes) {
    StartWithDefault("[Hotkey1]\nInputType=\"Gamepad X\"\nKey='5'\n[BrightNess]\nRed=\"40\"\n"
                     "[Common]\nApplication=\"SIM.EXE\"\nAutoPower='1'\n");
    EXPECT_EQ(Slot(1).InputType, "Gamepad X");
    EXPECT_EQ(Slot(1).Key, 5);
    EXPECT_EQ(core->Profile.BrightLedRed, 40);
    const std::vector<TProfileListEntry> list = TProfileStore::ListProfiles(ProfilesDir());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Application, "SIM.EXE");
    EXPECT_TRUE(list[0].AutoPower);

    EditBlue(9);
    EXPECT_EQ(Save(false), 6);
    const QByteArray saved = ReadProfile(QStringLiteral("Default"));
    EXPECT_TRUE(saved.contains("[Hotkey1]\nInputType=Gamepad X\nKey=5\n")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("Red=40\n")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("Application=\"SIM.EXE\"\nAutoPower='1'\n")) << saved.toStdString();
}

// The save question and what each answer does to a profile with a pending Common edit (as the
// profiles page makes one) and a pending brightness edit.
class ProfileQuestionTest : public ProfileStoreTest, public ::testing::WithParamInterface<int> {};

TEST_P(ProfileQuestionTest, AnswerDecides) {
    const int answer = GetParam();
    const QByteArray before = "[Common]\nApplication=A.EXE\n[BrightNess]\nBlue=9\n";
    StartWithDefault(before);
    core->Profile.CurrentProfile->WriteString(
        QStringLiteral("Common"), QStringLiteral("Application"), QStringLiteral("B.EXE"));
    EditBlue(50);
    view.answer = answer;

    EXPECT_EQ(Save(true), answer);
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0], "Вы хотите сохранить профиль Default ?");

    const QString application = core->Profile.CurrentProfile->ReadString(
        QStringLiteral("Common"), QStringLiteral("Application"), {});
    switch (answer) {
    case 6: // written, then reloaded
        EXPECT_EQ(application, "B.EXE");
        EXPECT_EQ(core->Profile.BrightLedBlue, 50);
        EXPECT_FALSE(core->ProfileChanged());
        EXPECT_EQ(ReadProfile(QStringLiteral("Default")),
                  "[Common]\nApplication=B.EXE\n[BrightNess]\nBlue=50\nRed=255\nIR=125\n"
                  "[Hotkey1]\nInputType=\nKey=0\n[Hotkey2]\nInputType=\nKey=0\n"
                  "[Hotkey3]\nInputType=\nKey=0\n[Hotkey4]\nInputType=\nKey=0\n"
                  "[Hotkey5]\nInputType=\nKey=0\n[OffValue]\nCenter=1\n");
        break;
    case 7: // reopened from the file: both edits lost
        EXPECT_EQ(application, "A.EXE");
        EXPECT_EQ(core->Profile.BrightLedBlue, 9);
        EXPECT_FALSE(core->ProfileChanged());
        EXPECT_EQ(ReadProfile(QStringLiteral("Default")), before);
        break;
    default: // cancel: nothing at all
        EXPECT_EQ(application, "B.EXE");
        EXPECT_EQ(core->Profile.BrightLedBlue, 50);
        EXPECT_TRUE(core->ProfileChanged());
        EXPECT_EQ(ReadProfile(QStringLiteral("Default")), before);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, ProfileQuestionTest, ::testing::Values(6, 7, 2));

TEST_F(ProfileStoreTest, CleanProfileIsNeitherAskedNorWritten) {
    // A comment line would be dropped by any write, so unchanged bytes mean no write.
    const QByteArray before = "; hand-made\n[BrightNess]\nBlue=9\n";
    StartWithDefault(before);
    EXPECT_EQ(Save(true), 6);
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(ReadProfile(QStringLiteral("Default")), before);
}

TEST_F(ProfileStoreTest, WithoutDialogsAQuestionIsCancelled) {
    Start();
    core->Forms().RegisterDialogs(nullptr);
    EditBlue(50);
    EXPECT_EQ(Save(true), 2);
    EXPECT_TRUE(core->ProfileChanged());
    EXPECT_FALSE(QFileInfo::exists(ProfilePath(QStringLiteral("Default"))));
    // Without asking it is written all the same.
    EXPECT_EQ(Save(false), 6);
    EXPECT_TRUE(QFileInfo::exists(ProfilePath(QStringLiteral("Default"))));
}

TEST_F(ProfileStoreTest, FailedSaveKeepsTheEditsAndTheNextSaveWrites) {
    Start();
    // The folder's parent is a regular file: no folder can be made there, not even by root.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    core->PathToProfiles = blocker + QStringLiteral("/Profiles/");
    core->LoadProfile(QStringLiteral("Default"));
    const QString file = core->PathToProfiles + QStringLiteral("Default.ini");
    Slot(1).InputType = QStringLiteral("Keyboard");
    Slot(1).Key = 65;
    EditBlue(77);

    EXPECT_EQ(Save(false), 2) << "the caller stops as on a cancel";
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_TRUE(view.messages[0].startsWith(file)) << view.messages[0].toStdString();
    EXPECT_GT(view.messages[0].size(), file.size() + 2) << "the reason follows the file name";
    EXPECT_TRUE(core->ProfileChanged());
    EXPECT_EQ(core->Profile.BrightLedBlue, 77);
    EXPECT_EQ(Slot(1).Key, 65);

    // The cause goes; the next save creates the folder and writes.
    ASSERT_TRUE(QFile::remove(blocker));
    EXPECT_EQ(Save(false), 6);
    EXPECT_EQ(view.messages.size(), 1u);
    EXPECT_FALSE(core->ProfileChanged());
    core->LoadProfile(QStringLiteral("Default"));
    EXPECT_EQ(core->Profile.BrightLedBlue, 77);
    EXPECT_EQ(Slot(1).Key, 65);
}

TEST_F(ProfileStoreTest, WriteStoppedMidwayKeepsTheOldFile) {
    QByteArray before = "[Common]\n";
    for (int i = 0; i < 500; ++i)
        before += "Note" + QByteArray::number(i) + "=some text\n";
    StartWithDefault(before);
    EditBlue(3);
    {
        const coretest::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.ok());
        EXPECT_EQ(Save(false), 2);
    }
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_TRUE(view.messages[0].startsWith(ProfilePath(QStringLiteral("Default"))))
        << view.messages[0].toStdString();
    EXPECT_EQ(ReadProfile(QStringLiteral("Default")), before) << "the old file is whole";
    EXPECT_TRUE(core->ProfileChanged());
    EXPECT_EQ(core->Profile.BrightLedBlue, 3);

    EXPECT_EQ(Save(false), 6);
    EXPECT_TRUE(ReadProfile(QStringLiteral("Default")).startsWith(before));
    EXPECT_FALSE(core->ProfileChanged());
}

TEST_F(ProfileStoreTest, UnreadableFileIsShownAndNotOverwritten) {
    // Larger than any INI file the program reads.
    const QByteArray huge = "[Common]\nNotes=" + QByteArray(core::kMaxIniFileBytes, 'x') + "\n";
    StartWithDefault(huge);
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_TRUE(view.messages[0].startsWith(ProfilePath(QStringLiteral("Default"))));
    ExpectBrightness(255, 255, 125);

    EditBlue(5);
    EXPECT_EQ(Save(false), 2);
    EXPECT_EQ(view.messages.size(), 2u);
    EXPECT_TRUE(core->ProfileChanged());
    EXPECT_EQ(ReadProfile(QStringLiteral("Default")), huge);

    // Once the file can be read, saving works again.
    WriteProfile(QStringLiteral("Default"), "[Common]\nNotes=short\n");
    core->LoadProfile(QStringLiteral("Default"));
    EditBlue(5);
    EXPECT_EQ(Save(false), 6);
    EXPECT_TRUE(ReadProfile(QStringLiteral("Default")).startsWith("[Common]\nNotes=short\n"));
}

// A program saving the profile in a loop is killed at random moments, 200 times; every time,
// the file is exactly one of the two versions it alternates between, never a mix, never empty.
TEST_F(ProfileStoreTest, SaveKilledAtAnyMomentLeavesAWholeFile) {
    // Big enough that one write takes a while: a torn file would lose its tail.
    QByteArray common = "[Common]\n";
    constexpr int kKeys = 8000;
    for (int i = 0; i < kKeys; ++i)
        common += "Key" + QByteArray::number(i) + "=value " + QByteArray::number(i) + "\n";
    WriteProfile(QStringLiteral("Crash"), common);

    // The two versions: the helper's saves differ only in the blue brightness, 1 or 2.
    QByteArray versions[2];
    const auto isWholeVersion = [&](const QByteArray& bytes) {
        if (versions[0].isEmpty()) {
            const qsizetype at = bytes.indexOf("\nBlue=");
            if (at < 0 || bytes.size() < at + 8)
                return false;
            for (const char blue : {'1', '2'}) {
                QByteArray version = bytes;
                version[at + 6] = blue;
                versions[blue - '1'] = version;
            }
        }
        return bytes == versions[0] || bytes == versions[1];
    };

    std::mt19937 random(12345);
    std::uniform_int_distribution<int> wait(0, 25);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        QProcess helper;
        helper.start(QStringLiteral(QCC_PROFILE_SAVE_HELPER),
                     {dir.filePath(QStringLiteral("Profiles")), QStringLiteral("Crash")});
        ASSERT_TRUE(helper.waitForStarted(10000));
        ASSERT_TRUE(helper.waitForReadyRead(10000)) << "the helper never saved";
        ASSERT_EQ(helper.readAll().trimmed(), "saving");
        QThread::msleep(static_cast<unsigned long>(wait(random)));
        helper.kill(); // SIGKILL
        ASSERT_TRUE(helper.waitForFinished(10000));
        EXPECT_EQ(helper.exitStatus(), QProcess::CrashExit) << "it was still saving";

        const QByteArray bytes = ReadProfile(QStringLiteral("Crash"));
        ASSERT_FALSE(bytes.isEmpty());
        ASSERT_TRUE(isWholeVersion(bytes)) << "a torn file of " << bytes.size() << " bytes";
        if (round == 0) {
            // The version itself is whole: every key kept, the brightness section last.
            core::IniDocument doc;
            ASSERT_TRUE(doc.LoadFile(ProfilePath(QStringLiteral("Crash"))));
            EXPECT_EQ(doc.SectionKeys(QStringLiteral("Common")).size(), kKeys);
            EXPECT_EQ(doc.Sections().constLast(), "BrightNess");
            EXPECT_EQ(doc.ReadInteger(QStringLiteral("BrightNess"), QStringLiteral("IR"), 0), 125);
        }
    }
}

} // namespace
