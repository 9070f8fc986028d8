// quivractl against the simulated devices, run as a process with its own configuration.
#include "TerminalCheck.h"

#include "sim/SimHid.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

struct Result {
    int status = -1;
    QString out, err;
};

// This environment under `locale` (LANG and LC_ALL; no LANGUAGE), with `runtime` as the runtime
// folder and no session bus: a quivra-cc the machine runs stays out of the test.
QProcessEnvironment LocaleEnvironment(const QString& locale, const QString& runtime) {
    // Starts from the test's own environment so that PATH and the rest carry over. The language
    // and number settings a shell may leave behind are dropped, so only the LANG and LC_ALL set
    // below decide them.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without DBUS_SESSION_BUS_ADDRESS, quivractl has no session bus on which to reach a running
    // quivra-cc. Every run therefore acts on its own simulated devices.
    for (const char* name : {"LANGUAGE", "LC_MESSAGES", "LC_NUMERIC", "DBUS_SESSION_BUS_ADDRESS"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("LANG"), locale);
    environment.insert(QStringLiteral("LC_ALL"), locale);
    // The scratch folder becomes the runtime folder. No quivra-cc instance has claimed it, so
    // quivractl finds no instance of the program there.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return environment;
}

using clitest::HasControl;
using clitest::HasReordering;

// Each test gets a fresh temporary folder holding the configuration, the simulator's state file
// and any portable copy. RunRaw reads `locale` on every call, so a test may switch language
// between runs by assigning it, as ListMarksTheRoles does.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QFile f(Config());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // [Dest] names the tracker (PID 0xA7B1) and [Source] names the indicator (PID 0xA7B2),
        // both under VID 0x1209. The list and status tests below expect these same identifiers
        // back.
        f.write("[Dest]\nVID=0x1209\nPID=0xA7B1\nFmwVer=01.02\nBootButton=1\n"
                "[Source]\nVID=0x1209\nPID=0xA7B2\nFmwVer=01.02\nBootButton=1\n"
                "[HID_Read]\nInterval=1\nCount=3\n");
    }
    QString Config() const { return dir.filePath("test.ini"); }
    QString State() const { return dir.filePath("sim.state"); }

    // Runs quivractl with the simulator, this configuration and the kept state.
    Result Run(const QStringList& args, bool withState = true) {
        // Each run uses the simulated devices and this folder's configuration, never the default
        // one.
        QStringList all{"--simulate", "--config", Config()};
        // With --sim-state, the simulated devices are loaded from one file and saved back to it.
        // Successive processes in one test therefore see each other's effects (on, then a probe
        // finds the tracker on). Without it, a run does not depend on earlier runs.
        if (withState)
            all << "--sim-state" << State();
        all << args;
        // Options go before the command here. DebugConfigAndOptionsInAnyOrder shows that quivractl
        // also accepts them after it.
        return RunRaw(all);
    }
    // Under `locale` (the designed Russian unless a test asks for another).
    Result RunRaw(const QStringList& args) const {
        QProcess p;
        // The environment is rebuilt for every run, so a change to `locale` takes effect on the
        // next call.
        p.setProcessEnvironment(LocaleEnvironment(locale, dir.path()));
        p.start(QStringLiteral(QCC_QUIVRACTL), args);
        // EXPECT rather than ASSERT, because gtest's ASSERT can only return from a void function
        // and this one returns a Result. A hang is reported, and the run still returns whatever
        // the process left.
        EXPECT_TRUE(p.waitForFinished(120000));
        // Both streams are decoded as UTF-8, so the Russian lines and escaped output compare as
        // text.
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    // A copy of quivractl in the scratch folder with a configuration beside it whose
    // "DataPathes" name the profiles folder P/ (made here): the portable layout.
    void PortableCopyWithProfiles(QString* exe, QString* profiles) {
        *exe = dir.filePath("quivractl");
        // The executable is copied into the scratch folder. Its "<name>.ini" beside it is then the
        // configuration it reads when no --config is given, as the profile tests run it.
        ASSERT_TRUE(QFile::copy(QStringLiteral(QCC_QUIVRACTL), *exe));
        // Owner execute permission is added explicitly, so the copy can be started whatever
        // permissions it came out with.
        ASSERT_TRUE(QFile::setPermissions(*exe, QFile::permissions(*exe) | QFileDevice::ExeOwner));
        *profiles = dir.filePath("P") + "/";
        ASSERT_TRUE(QDir().mkpath(*profiles));
        QFile config(*exe + ".ini");
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(("[DataPathes]\nProfiles=" + *profiles + "\n").toUtf8());
    }
    // Bytes 0..123 as printed by params --raw --json.
    std::vector<int> RawBytes() {
        // When the run fails or the output has no "raw" array, the vector comes back empty. The
        // caller's size check against 124 then fails instead of indexing past the end.
        const Result r = Run({"params", "--raw", "--json"});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        std::vector<int> bytes;
        for (const auto& v : QJsonDocument::fromJson(r.out.toUtf8()).object()["raw"].toArray())
            bytes.push_back(v.toInt());
        return bytes;
    }

    QTemporaryDir dir;
    QString locale = QStringLiteral("ru_RU.UTF-8");
};

TEST_F(CliTest, SetThenParamsShowsTheChangeAndKeepsTheRest) {
    // The state file does not exist yet, so the set starts from the simulator's factory block.
    // That block is the reference for every byte the set must leave alone.
    const std::array<uint8_t, 124> factory = sim::TrackerModel::factoryDefaults();
    const Result set = Run({"set", "YNQ_CMN_rotate=50", "YNQ_LA1_prcs=3"});
    ASSERT_EQ(set.status, 0) << set.err.toStdString();
    EXPECT_TRUE(set.out.contains("YNQ_CMN_rotate=50\n"));
    // The set asked for 3, yet 8 is printed and stored. The value goes through the same clamping
    // as the page, not through unchecked.
    EXPECT_TRUE(set.out.contains("YNQ_LA1_prcs=8\n")); // clamped as the page does

    const Result raw = Run({"params", "--raw"});
    ASSERT_EQ(raw.status, 0) << raw.err.toStdString();
    EXPECT_TRUE(raw.out.startsWith("0000  ")) << raw.out.toStdString();
    const std::vector<int> bytes = RawBytes();
    ASSERT_EQ(bytes.size(), 124u);
    // Offsets 5 and 6 are compared with the exact values this set leaves there. Any change in how
    // the set writes its fields shows up here.
    EXPECT_EQ(bytes[5], 0xE3);
    EXPECT_EQ(bytes[6], 0x1B);
    // YNQ_LA1_prcs lives in the low four bits of byte 26: the clamped 8 lands there while the high
    // four bits keep their factory value. Because of that, byte 26 sits in the owned list and is
    // checked nibble by nibble instead of as a whole.
    EXPECT_EQ(bytes[26] & 0x0F, 8);
    EXPECT_EQ(bytes[26] & 0xF0, factory[26] & 0xF0);
    // The page owns these bytes (or bits) and rewrites them; everything else is as it was.
    const std::vector<int> owned{3,  4,  5,  6,  7,  8,  9,  26,  27, 28,
                                 34, 35, 36, 89, 92, 93, 97, 100, 101};
    // Each offset not in `owned` must equal the factory byte. SCOPED_TRACE(i) names the offset
    // when one differs.
    for (int i = 0; i < 124; ++i) {
        if (std::find(owned.begin(), owned.end(), i) == owned.end()) {
            SCOPED_TRACE(i);
            EXPECT_EQ(bytes[static_cast<std::size_t>(i)], factory[static_cast<std::size_t>(i)]);
        }
    }
}

TEST_F(CliTest, StatusShowsBothDevices) {
    // No state file, so both devices come from the simulator's defaults.
    const Result r = Run({"status"}, false);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Трекер: Quivra Tracker [Ver: 01.02]"));
    EXPECT_TRUE(r.out.contains("Индикатор: Quivra RavadOrora [Ver: 01.02]"));
    const Result j = Run({"--json", "status"}, false);
    const QJsonObject o = QJsonDocument::fromJson(j.out.toUtf8()).object();
    EXPECT_EQ(o["tracker"].toString(), "Quivra Tracker [Ver: 01.02]");
    // A run without state starts with the tracker off.
    EXPECT_FALSE(o["trackerOn"].toBool());
}

TEST_F(CliTest, ListMarksTheRoles) {
    const Result r = Run({"list", "--json"}, false);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonArray list = QJsonDocument::fromJson(r.out.toUtf8()).array();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].toObject()["role"].toString(), "tracker");
    EXPECT_EQ(list[0].toObject()["vendorId"].toString(), "0x1209");
    EXPECT_EQ(list[0].toObject()["productId"].toString(), "0xA7B1");
    // 65 is the simulated feature report length when no --sim-report-length is given. 32 is
    // accepted below, while 5 is refused as a usage error (length_bad in CliUsageTest).
    EXPECT_EQ(list[0].toObject()["featureReportLength"].toInt(), 65);
    EXPECT_EQ(list[1].toObject()["role"].toString(), "indicator");
    const Result shorter = Run({"--sim-report-length", "32", "list", "--json"}, false);
    EXPECT_EQ(QJsonDocument::fromJson(shorter.out.toUtf8())
                  .array()[0]
                  .toObject()["featureReportLength"]
                  .toInt(),
              32);

    const Result text = Run({"list"}, false);
    ASSERT_EQ(text.status, 0);
    // SkipEmptyParts drops the empty piece after the final newline, so a size of 2 means exactly
    // one line per device.
    const QStringList lines = text.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(
        QStringLiteral("1209:A7B1  Ver:01.02  отчёт 65  \"Quivra Tracker\"  [трекер]")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("\"Quivra RavadOrora\"  [индикатор]")))
        << lines[1].toStdString();
    // From here on, RunRaw uses the English locale: the same line comes out with "feature" and
    // "[tracker]" in place of "отчёт" and "[трекер]", and the identifiers and version stay as they
    // were.
    locale = QStringLiteral("en_US.UTF-8");
    EXPECT_TRUE(
        Run({"list"}, false)
            .out.contains("1209:A7B1  Ver:01.02  feature 65  \"Quivra Tracker\"  [tracker]\n"));
}

TEST_F(CliTest, CommandsChangeTheSimulatedTracker) {
    // Each command is a separate process. Only the shared state file carries the tracker's and
    // LEDs' state from one to the next.
    ASSERT_EQ(Run({"on"}).status, 0);
    ASSERT_EQ(Run({"center"}).status, 0);
    ASSERT_EQ(Run({"reset-center"}).status, 0);
    // off with --keep; compare OnLeavesTheTrackerOn, where a plain off leaves offKeepsValue false.
    ASSERT_EQ(Run({"off", "--keep"}).status, 0);
    ASSERT_EQ(Run({"led", "red", "on"}).status, 0);
    // The kept state shows the command's effect (every start darkens the LEDs again).
    sim::SimHidController probe;
    QString error;
    // loadState fills `error` on failure, so a broken state file shows its reason here.
    ASSERT_TRUE(probe.loadState(State(), &error)) << error.toStdString();
    EXPECT_TRUE(probe.indicator().redOn);
    const Result h = Run({"histogram", "--count", "2"});
    ASSERT_EQ(h.status, 0);
    // Two requests print two lines; the simulated tracker answers 12345 to each.
    EXPECT_EQ(h.out, "12345\n12345\n");
    const Result j = Run({"--json", "histogram"});
    // Without --count, a single histogram value is read, so the JSON array holds one entry.
    EXPECT_EQ(QJsonDocument::fromJson(j.out.toUtf8()).array().size(), 1);
}

TEST_F(CliTest, OnLeavesTheTrackerOn) {
    ASSERT_EQ(Run({"on"}).status, 0);
    sim::SimHidController probe;
    ASSERT_TRUE(probe.loadState(State()));
    EXPECT_TRUE(probe.tracker().on);
    ASSERT_EQ(Run({"off"}).status, 0);
    // The same probe reloads the file, so it sees what the later off run saved and not the earlier
    // state.
    ASSERT_TRUE(probe.loadState(State()));
    EXPECT_FALSE(probe.tracker().on);
    // A plain off, without --keep, leaves offKeepsValue false.
    EXPECT_FALSE(probe.tracker().offKeepsValue);
}

struct UsageCase {
    const char* name;
    QStringList args;
};

// Deriving from CliTest gives every parameter its own scratch folder and configuration.
// WithParamInterface supplies the UsageCase through GetParam().
class CliUsageTest : public CliTest, public ::testing::WithParamInterface<UsageCase> {};

// A usage error exits with 2, prints nothing on stdout and exactly one line on stderr, whatever
// the mistake.
TEST_P(CliUsageTest, ExitsTwoWithOneLine) {
    const Result r = Run(GetParam().args, false);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
}

// The lambda turns each case's name into the test name, so the names must be unique and use only
// letters, digits and underscores, as gtest requires. boot_unconfirmed is boot without --yes, and
// params_extra is an option params does not take.
INSTANTIATE_TEST_SUITE_P(
    Errors, CliUsageTest,
    ::testing::Values(
        UsageCase{"no_command", {}}, UsageCase{"unknown", {"dance"}},
        UsageCase{"set_unknown_field", {"set", "YNQ_FOO=1"}},
        UsageCase{"set_not_a_number", {"set", "YNQ_CMN_dbx=abc"}},
        UsageCase{"set_nothing", {"set"}}, UsageCase{"led_bad", {"led", "green", "on"}},
        UsageCase{"boot_unconfirmed", {"boot", "tracker"}}, UsageCase{"restart_what", {"restart"}},
        UsageCase{"params_extra", {"params", "--hex"}}, UsageCase{"profiles_what", {"profiles"}},
        UsageCase{"profiles_unknown", {"profiles", "delete"}},
        UsageCase{"count_bad", {"histogram", "--count", "0"}},
        UsageCase{"length_bad", {"--sim-report-length", "5", "status"}}),
    [](const auto& instance) { return std::string(instance.param.name); });

// A missing configuration is a runtime failure, not a usage error, so the exit code is 1, unlike
// the 2 of CliUsageTest. The message still takes a single line.
TEST_F(CliTest, MissingConfigurationFails) {
    const Result r = RunRaw({"--simulate", "--config", dir.filePath("absent.ini"), "status"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("Конфигурационный файл не найден!"));
    EXPECT_EQ(r.err.count('\n'), 1);
}

// The state file holds text that is not a state file. quivractl must refuse it and not overwrite
// it with fresh defaults on exit.
TEST_F(CliTest, BadSimulatedStateIsReportedAndKept) {
    QFile f(State());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a state file");
    f.close();
    const Result r = Run({"status"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.startsWith("quivractl: ")) << r.err.toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Read back after the failed run: the content is byte for byte what was written.
    EXPECT_EQ(f.readAll(), QByteArray("not a state file")); // nothing lost
}

TEST_F(CliTest, BootNeedsConfirmationThenSendsTheDeviceAway) {
    // With --yes the boot command is carried out; without it, boot_unconfirmed above exits 2.
    const Result r = Run({"boot", "indicator", "--yes"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
}

// "DEBUG" (quivra-cc's log switch) works as --verbose wherever it stands, beside the options and
// the configuration in any order; a configuration given without --config is named in the error.
TEST_F(CliTest, DebugConfigAndOptionsInAnyOrder) {
    const QString noTracker = dir.filePath("no-tracker.ini");
    QFile f(noTracker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // PID 0x0001 is not the simulated tracker's 0xA7B1, so this configuration finds only the
    // indicator.
    f.write("[Dest]\nVID=0x1209\nPID=0x0001\n[Source]\nVID=0x1209\nPID=0xA7B2\n");
    f.close();
    const QString c = noTracker;
    const struct {
        QStringList args;
        bool logged;
    } cases[] = {
        {{"--simulate", "--config", c, "status"}, false},
        {{"--simulate", "--config", c, "DEBUG", "status"}, true},
        {{"DEBUG", "--simulate", "--config", c, "status"}, true},
        {{"--simulate", "debug", "status", "--config", c}, true},
        {{"status", "--config", c, "--simulate", "Debug"}, true},
        {{"--config", c, "status", "DEBUG", "--simulate"}, true},
        {{"--verbose", "--simulate", "--config", c, "status"}, true},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.args.join(' ').toStdString());
        const Result r = RunRaw(one.args);
        // Whatever the order of the arguments, the configuration reaches the run: status reports
        // the tracker missing and exits 1.
        EXPECT_EQ(r.status, 1) << r.err.toStdString(); // status without the tracker
        EXPECT_TRUE(r.out.contains("Отключен")) << r.out.toStdString(); // the file was read
        // The diagnostic appears, with the "log: " prefix of the log lines, only when DEBUG in any
        // letter case or --verbose was given.
        EXPECT_EQ(r.err.contains("log: Не найден трекер"), one.logged) << r.err.toStdString();
    }
    // A bare path without --config is a usage error (exit 2). The message shows the form it should
    // take, "--config <path>".
    const Result bare = RunRaw({"--simulate", c, "status"});
    EXPECT_EQ(bare.status, 2);
    EXPECT_TRUE(bare.err.contains("--config " + c)) << bare.err.toStdString();
}

// A configuration name that begins with "-" is still the file given, not an option.
TEST_F(CliTest, ConfigNamesBeginningWithADashAreFiles) {
    ASSERT_TRUE(QFile::copy(Config(), dir.filePath("-x.ini")));
    QProcess p;
    p.setProcessEnvironment(LocaleEnvironment(locale, dir.path()));
    // The working directory is the scratch folder, so the relative name "-x.ini" resolves to the
    // copy made above.
    p.setWorkingDirectory(dir.path());
    p.start(QStringLiteral(QCC_QUIVRACTL), {"--simulate", "--config", "-x.ini", "status"});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(p.readAllStandardOutput().contains("Quivra Tracker"));

    // An absent one is reported, not replaced by the default configuration.
    p.start(QStringLiteral(QCC_QUIVRACTL), {"--simulate", "--config", "-absent.ini", "status"});
    ASSERT_TRUE(p.waitForFinished(120000));
    // Exit 1 with the missing-configuration message shows the name was taken as a file; quivractl
    // did not quietly fall back to another configuration.
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(
        QString::fromUtf8(p.readAllStandardError()).contains("Конфигурационный файл не найден!"));
}

// A named pipe or a device given as a file is refused at once, with its name in the message.
TEST_F(CliTest, SpecialFilesAreRefusedQuickly) {
    const QString fifo = dir.filePath("pipe");
    // Opening a FIFO for reading blocks until a writer appears, and /dev/zero never ends. Either
    // would hang a program that opened and read them, which is why the wait below is short and
    // bounded.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        const char* name;
        QStringList args;
        QString file;
    } cases[] = {
        {"config fifo", {"--simulate", "--config", fifo, "status"}, fifo},
        {"config device", {"--simulate", "--config", "/dev/zero", "status"}, "/dev/zero"},
        {"state fifo", {"--simulate", "--config", Config(), "--sim-state", fifo, "status"}, fifo},
        {"state device",
         {"--simulate", "--config", Config(), "--sim-state", "/dev/zero", "status"},
         "/dev/zero"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess p;
        p.setProcessEnvironment(LocaleEnvironment(QStringLiteral("en_US.UTF-8"), dir.path()));
        p.start(QStringLiteral(QCC_QUIVRACTL), c.args);
        // On a hang, the process is killed and the loop moves on, so one stuck case neither blocks
        // nor hides the others.
        if (!p.waitForFinished(20000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "still running after 20 s";
            continue;
        }
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_NE(p.exitCode(), 0);
        EXPECT_TRUE(err.contains(c.file)) << err.toStdString();
        EXPECT_TRUE(err.contains("not a regular file")) << err.toStdString();
    }
}

} // namespace

namespace {

// A command that only asks must not change what the devices do: no LED greeting, no switch-off
// of the tracker it finds, nothing at the end. The simulated state file holds the on-state and
// the LEDs, so it must come out of every such command exactly as it went in.
TEST_F(CliTest, CommandsThatOnlyAskLeaveTheDevicesAsTheyAre) {
    // The tracker on and the blue LED lit give a state that any greeting, switch-off or darkening
    // would visibly change.
    ASSERT_EQ(Run({"on"}).status, 0);
    ASSERT_EQ(Run({"led", "blue", "on"}).status, 0);
    // The documents are compared rather than raw bytes, so only the saved content matters, not its
    // formatting. A file that fails to open gives an empty document and fails the comparison.
    const auto readState = [this] {
        QFile f(State());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(f.readAll());
    };
    const QJsonDocument before = readState();
    // A null document means the state file is not JSON, and the comparisons below would prove
    // nothing.
    ASSERT_FALSE(before.isNull());
    const std::vector<QStringList> asking{
        {"status"}, {"list"}, {"params"}, {"params", "--raw"}, {"histogram", "--count", "2"}};
    for (const QStringList& command : asking) {
        SCOPED_TRACE(command.join(' ').toStdString());
        const Result r = Run(command);
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(readState(), before);
    }
    // After all the asking commands, status still sees the tracker on, so none of them switched it
    // off.
    const Result on = Run({"status"});
    EXPECT_TRUE(on.out.contains(QStringLiteral("Трекер включен: да\n"))) << on.out.toStdString();
    // The final off shows that the state file still takes changes: a command that does act is
    // saved.
    ASSERT_EQ(Run({"off"}).status, 0);
    const Result off = Run({"status", "--json"});
    EXPECT_EQ(QJsonDocument::fromJson(off.out.toUtf8()).object()["trackerOn"], QJsonValue(false));
}

// The profiles of the folder "DataPathes" names (read from the configuration beside the
// executable): the current one (Default, opened at start) marked, the application and the
// auto-activation from each file's Common section; other files of the folder are no profiles.
TEST_F(CliTest, ProfilesListShowsTheFolderWithCurrentApplicationAndAutoActivation) {
    QString exe, profiles;
    // ASSERT_NO_FATAL_FAILURE stops the test when an ASSERT inside the helper failed; otherwise
    // that ASSERT would only leave the helper.
    ASSERT_NO_FATAL_FAILURE(PortableCopyWithProfiles(&exe, &profiles));
    // A subfolder with its own .ini shows that profiles are read from the folder itself and not
    // from below it.
    ASSERT_TRUE(QDir().mkpath(profiles + "sub"));
    const auto write = [&](const QString& name, const QByteArray& text) {
        QFile f(profiles + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // Default.ini has no Common section, so it has no application and no auto-activation.
    write("Default.ini", "[OffValue]\nCenter=1\n");
    write("Game.ini", "[Common]\nApplication=SIM.EXE\nAutoPower=1\n");
    write("Work.ini", "[Common]\nApplication=editor\n");
    // Shout.INI ends in upper case and notes.txt has another ending; neither appears in the list.
    write("Shout.INI", "[Common]\nApplication=loud\n"); // another ending: no profile
    write("notes.txt", "[Common]\nAutoPower=1\n");
    write("sub/Inner.ini", "");

    QProcess p;
    p.setProcessEnvironment(LocaleEnvironment(QStringLiteral("en_US.UTF-8"), dir.path()));
    // No --config here: the copy reads the .ini beside it and finds the profile folder from it.
    p.start(exe, {"--simulate", "--json", "profiles", "list"});
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QJsonArray list = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    struct Expected {
        const char* name;
        bool current;
        const char* application;
        bool autoActivation;
    };
    // Entries are compared index by index, so the output must come in this order.
    const Expected expected[] = {{"Default", true, "", false},
                                 {"Game", false, "SIM.EXE", true},
                                 {"Work", false, "editor", false}};
    // Three entries means Shout.INI, notes.txt and sub/Inner.ini were all left out.
    ASSERT_EQ(list.size(), std::size(expected));
    for (qsizetype i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        const QJsonObject o = list[i].toObject();
        EXPECT_EQ(o["name"].toString(), expected[i].name);
        EXPECT_EQ(o["current"].toBool(), expected[i].current);
        EXPECT_EQ(o["application"].toString(), expected[i].application);
        EXPECT_EQ(o["autoActivation"].toBool(), expected[i].autoActivation);
    }

    p.start(exe, {"--simulate", "profiles", "list"});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0);
    // The plain form per profile is "*" or two spaces for current or not, then the name, the
    // application or "-", and auto or manual, separated by tabs.
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()),
              "* Default\t-\tmanual\n  Game\tSIM.EXE\tauto\n  Work\teditor\tmanual\n");
}

// The current profile is the file of exactly its name: beside Default.ini, default.ini is
// another profile, and a lone default.ini is not the current Default.
TEST_F(CliTest, ProfilesListMarksOnlyTheFileOfExactlyTheCurrentName) {
    QString exe, profiles;
    ASSERT_NO_FATAL_FAILURE(PortableCopyWithProfiles(&exe, &profiles));
    struct Case {
        const char* name;
        QStringList files;
        const char* listed;
    };
    const Case cases[] = {
        {"both spellings",
         {"Default.ini", "default.ini"},
         "* Default\t-\tmanual\n  default\t-\tmanual\n"},
        {"only lower case", {"default.ini"}, "  default\t-\tmanual\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one profile folder, so every file is removed first. Only files are
        // listed, which leaves folders alone.
        for (const QString& file : QDir(profiles).entryList(QDir::Files))
            ASSERT_TRUE(QFile::remove(profiles + file));
        for (const QString& file : c.files) {
            // Opening for writing creates an empty file. An empty profile has no Common section,
            // hence "-" and manual.
            QFile f(profiles + file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        QProcess p;
        p.setProcessEnvironment(LocaleEnvironment(QStringLiteral("en_US.UTF-8"), dir.path()));
        p.start(exe, {"--simulate", "profiles", "list"});
        ASSERT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        // In the lower-case-only case, nothing carries the "*" mark.
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), c.listed);
    }
}

// One language per run, as the window has it: the designed Russian lines under a Russian locale,
// English under any other, from the same catalogue; JSON is the same under every locale.
TEST_F(CliTest, SpeaksTheLocalesLanguageAndJsonStaysTheSame) {
    const QString noTracker = dir.filePath("no-tracker.ini");
    QFile f(noTracker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // PID 0x0001 keeps the tracker out of this configuration, which gives the missing-tracker
    // lines in each locale.
    f.write("[Dest]\nVID=0x1209\nPID=0x0001\n[Source]\nVID=0x1209\nPID=0xA7B2\n");
    f.close();
    const struct {
        const char* locale;
        const char* status;
        const char* noTracker;
        const char* on;
        const char* unknown;
        const char* noConfig;
        const char* help;
    } cases[] = {
        {"ru_RU.UTF-8",
         "Трекер: Quivra Tracker [Ver: 01.02]\nИндикатор: Quivra RavadOrora [Ver: 01.02]\n"
         "Трекер включен: нет\n",
         "Трекер: Отключен\n", "quivractl: трекер не найден\n",
         "quivractl: неизвестная команда dance (справка: quivractl help)\n",
         "quivractl: Конфигурационный файл не найден!\n", "использование: quivractl"},
        {"en_US.UTF-8",
         "Tracker: Quivra Tracker [Ver: 01.02]\nIndicator: Quivra RavadOrora [Ver: 01.02]\n"
         "Tracker on: no\n",
         "Tracker: Disconnected\n", "quivractl: tracker not found\n",
         "quivractl: unknown command dance (try: quivractl help)\n",
         "quivractl: Configuration file not found!\n", "usage: quivractl"},
        {"de_DE.UTF-8",
         "Tracker: Quivra Tracker [Ver: 01.02]\nIndicator: Quivra RavadOrora [Ver: 01.02]\n"
         "Tracker on: no\n",
         "Tracker: Disconnected\n", "quivractl: tracker not found\n",
         "quivractl: unknown command dance (try: quivractl help)\n",
         "quivractl: Configuration file not found!\n", "usage: quivractl"},
        {"C",
         "Tracker: Quivra Tracker [Ver: 01.02]\nIndicator: Quivra RavadOrora [Ver: 01.02]\n"
         "Tracker on: no\n",
         "Tracker: Disconnected\n", "quivractl: tracker not found\n",
         "quivractl: unknown command dance (try: quivractl help)\n",
         "quivractl: Configuration file not found!\n", "usage: quivractl"},
    };
    // The JSON of the first locale is kept; every later locale must print exactly the same text.
    QString firstJson;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        locale = QString::fromLatin1(c.locale);
        const Result status = Run({"status"}, false);
        EXPECT_EQ(status.out, QString::fromUtf8(c.status));
        // A successful status writes nothing to stderr in any locale.
        EXPECT_EQ(status.err, QString());
        const Result missing = RunRaw({"--simulate", "--config", noTracker, "status"});
        EXPECT_TRUE(missing.out.startsWith(QString::fromUtf8(c.noTracker)))
            << missing.out.toStdString();
        // on without a tracker prints a single line in the locale's language.
        EXPECT_EQ(RunRaw({"--simulate", "--config", noTracker, "on"}).err, QString::fromUtf8(c.on));
        EXPECT_EQ(Run({"dance"}, false).err, QString::fromUtf8(c.unknown));
        EXPECT_EQ(RunRaw({"--simulate", "--config", dir.filePath("absent.ini"), "status"}).err,
                  QString::fromUtf8(c.noConfig));
        // Help goes to stdout, and its first word follows the locale.
        EXPECT_TRUE(RunRaw({"help"}).out.startsWith(QString::fromUtf8(c.help)));

        const Result json = Run({"--json", "status"}, false);
        ASSERT_EQ(json.status, 0);
        if (firstJson.isEmpty())
            firstJson = json.out;
        EXPECT_EQ(json.out, firstJson);
        EXPECT_EQ(QJsonDocument::fromJson(json.out.toUtf8()).object()["tracker"].toString(),
                  "Quivra Tracker [Ver: 01.02]");
    }
}

// `status` exits 1 exactly when the tracker is missing, so that a script can test for it; the
// indicator's absence shows only in its line. JSON or not.
TEST_F(CliTest, StatusExitsOneWithoutTheTracker) {
    const struct {
        const char* name;
        const char* trackerPid;
        const char* indicatorPid;
        int status;
    } cases[] = {
        {"both", "0xA7B1", "0xA7B2", 0},
        {"no indicator", "0xA7B1", "0x0002", 0},
        {"no tracker", "0x0001", "0xA7B2", 1},
        {"neither", "0x0001", "0x0002", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(Config());
        // Truncate makes each case's text replace the previous one completely.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("[Dest]\nVID=0x1209\nPID=%1\n[Source]\nVID=0x1209\nPID=%2\n")
                    .arg(QLatin1String(c.trackerPid), QLatin1String(c.indicatorPid))
                    .toUtf8());
        f.close();
        const Result plain = Run({"status"}, false);
        EXPECT_EQ(plain.status, c.status) << plain.err.toStdString();
        // Three lines in every case (tracker, indicator, tracker on): a missing device changes its
        // line, not the number of lines.
        EXPECT_EQ(plain.out.count('\n'), 3) << plain.out.toStdString();
        // The JSON form exits with the same code as the plain one.
        EXPECT_EQ(Run({"--json", "status"}, false).status, c.status);
    }
}

// Texts quivractl does not make (file names, values from files, arguments) reach the terminal
// with their control characters escaped: a profile named to retitle and clear the terminal
// shows as text. JSON carries them as they are.
TEST_F(CliTest, HostileProfileNamesAndValuesAreShownEscaped) {
    QString exe, profiles;
    ASSERT_NO_FATAL_FAILURE(PortableCopyWithProfiles(&exe, &profiles));
    // The profile's file name itself carries the escape sequences; a Linux file name may hold
    // these bytes.
    const QString name = QStringLiteral("Sim\x1b]0;owned\x07\x1b[2J");
    QFile profile(profiles + name + ".ini");
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    // The application value has both a 7-bit escape and the one-character C1 form, so both kinds
    // must be written out.
    profile.write("[Common]\nApplication=\x1b[31mred\xc2\x9b\n"); // U+009B in UTF-8
    profile.close();

    QProcess p;
    p.setProcessEnvironment(LocaleEnvironment(QStringLiteral("en_US.UTF-8"), dir.path()));
    p.start(exe, {"--simulate", "profiles", "list"});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_FALSE(HasControl(out)) << out.toStdString();
    // Each control character becomes \x and two hex digits. The leading two spaces mark a profile
    // that is not current, and the fields are separated by tabs.
    EXPECT_EQ(out, "  Sim\\x1b]0;owned\\x07\\x1b[2J\t\\x1b[31mred\\x9b\tmanual\n");

    p.start(exe, {"--simulate", "--json", "profiles", "list"});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QJsonArray list = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    ASSERT_EQ(list.size(), 1);
    // JSON gives back the name exactly as the file holds it, with no \x escaping.
    EXPECT_EQ(list[0].toObject()["name"].toString(), name);
    EXPECT_EQ(list[0].toObject()["application"].toString(), QStringLiteral("\x1b[31mred\x9b"));
}

// JSON written for a terminal carries DEL, the C1 controls and the characters that reorder text
// as \u escapes: the output obeys nothing and shows nothing out of order, and it reads back as the
// names and values the files hold.
TEST_F(CliTest, JsonOutputEscapesWhatATerminalWouldObeyAndReadsBackTheSame) {
    QString exe, profiles;
    ASSERT_NO_FATAL_FAILURE(PortableCopyWithProfiles(&exe, &profiles));
    // The name mixes a C1 control (U+009B), DEL (U+007F), bidirectional overrides and isolates
    // (U+202E, U+2067), a right-to-left mark (U+200F) and the line separator U+2028.
    const QString name = QStringLiteral("Sim\u009b2J\u007f\u202Eexe.txt\u2067\u200F\u2028x");
    // The value covers the rest: NEL (U+0085), LRE (U+202A), LRI (U+2066), LRM (U+200E) and the
    // paragraph separator U+2029.
    const QString application = QStringLiteral("app\u0085\u202A\u2066\u200E\u2029end");
    QFile profile(profiles + name + ".ini");
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    profile.write("[Common]\nApplication=" + application.toUtf8() + "\n");
    profile.close();

    QProcess p;
    p.setProcessEnvironment(LocaleEnvironment(QStringLiteral("en_US.UTF-8"), dir.path()));
    p.start(exe, {"--simulate", "--json", "profiles", "list"});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QByteArray out = p.readAllStandardOutput();
    const QString text = QString::fromUtf8(out);
    EXPECT_FALSE(HasControl(text)) << out.toStdString();
    EXPECT_FALSE(HasReordering(text)) << out.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Sim\\u009b2J\\u007f\\u202eexe.txt\\u2067\\u200f"
                                             "\\u2028x")))
        << out.toStdString();
    // A clean parse shows the escapes are valid JSON and not just text that looks harmless.
    QJsonParseError error{};
    const QJsonArray list = QJsonDocument::fromJson(out, &error).array();
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    ASSERT_EQ(list.size(), 1);
    // Read back, the escaped name and value match the strings written to the file.
    EXPECT_EQ(list[0].toObject()["name"].toString(), name);
    EXPECT_EQ(list[0].toObject()["application"].toString(), application);
}

// quivra-cc's own lines on stderr show what came from outside escaped: an option it does not
// know, and the name of the simulator's state file in the warning about its content.
TEST_F(CliTest, TheProgramsErrorLinesShowOutsideTextEscaped) {
    // The hostile text ends with U+202E, which a terminal would use to reorder the line. shown is
    // how it must appear after escaping.
    const QString hostile = QStringLiteral("\x1b]0;owned\x07\x1b[2J\u202E");
    const QString shown = QStringLiteral("\\x1b]0;owned\\x07\\x1b[2J\\u202e");
    QProcessEnvironment environment = LocaleEnvironment(QStringLiteral("en_US.UTF-8"), dir.path());
    // HOME and the XDG config and cache folders point into the scratch folder, so the program run
    // here keeps its settings and cache there. The offscreen platform lets it start without a
    // display.
    environment.insert(QStringLiteral("HOME"), dir.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath("config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath("cache"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QUIVRA_NO_REAL_HID"), QStringLiteral("1"));

    QProcess option;
    option.setProcessEnvironment(environment);
    option.start(QStringLiteral(QCC_GUI), {"--" + hostile});
    ASSERT_TRUE(option.waitForFinished(60000));
    // quivra-cc refuses an unknown option with exit 2, like quivractl's usage errors.
    EXPECT_EQ(option.exitCode(), 2);
    const QString refused = QString::fromUtf8(option.readAllStandardError());
    EXPECT_TRUE(refused.contains("unknown option --" + shown)) << refused.toStdString();
    EXPECT_FALSE(HasControl(refused) || HasReordering(refused)) << refused.toStdString();

    // The state file's name carries the hostile text, and its content is not a state file. The
    // program must warn about it and name the file.
    const QString state = dir.filePath("state" + hostile);
    QFile file(state);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a state file");
    file.close();
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QCC_GUI), {"--simulate", "--sim-state", state});
    ASSERT_TRUE(program.waitForStarted(20000));
    QString err;
    // stderr is polled every 100 ms for up to 60 s, until the escaped file name ("owned") shows up
    // or the program exits. The program keeps running after the warning, so waiting for its exit
    // would not work.
    for (int waited = 0;
         waited < 60000 && !err.contains("owned") && program.state() == QProcess::Running;
         waited += 100) {
        program.waitForReadyRead(100);
        err += QString::fromUtf8(program.readAllStandardError());
    }
    // Ask the program to stop; if it has not ended after 30 s, kill it.
    program.terminate();
    if (!program.waitForFinished(30000)) {
        program.kill();
        program.waitForFinished(10000);
    }
    // Collect whatever stderr was written between the last poll and the exit.
    err += QString::fromUtf8(program.readAllStandardError());
    EXPECT_TRUE(err.contains(dir.filePath("state") + shown)) << err.toStdString();
    EXPECT_FALSE(HasControl(err) || HasReordering(err)) << err.toStdString();
}

// --version answers as quivra-cc's does, wherever it stands.
TEST_F(CliTest, VersionIsPrintedAsTheProgramPrintsIt) {
    QProcess gui;
    gui.start(QStringLiteral(QCC_GUI), {"--version"});
    ASSERT_TRUE(gui.waitForFinished(60000));
    const QString guiLine = QString::fromUtf8(gui.readAllStandardOutput());
    ASSERT_TRUE(guiLine.startsWith("quivra-cc ")) << guiLine.toStdString();
    // sizeof "quivra-cc " is 11 because it counts the terminating NUL, so the prefix is 10
    // characters. `version` keeps the rest of the line, including its newline.
    const QString version = guiLine.mid(qsizetype(sizeof "quivra-cc ") - 1);
    ASSERT_FALSE(version.trimmed().isEmpty());
    // --version wins wherever it stands, even after a command such as status.
    for (const QStringList& args :
         {QStringList{"--version"}, QStringList{"--simulate", "--version"},
          QStringList{"status", "--version"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Result r = RunRaw(args);
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        // Same version text, trailing newline included, with "quivractl " in front.
        EXPECT_EQ(r.out, "quivractl " + version);
        EXPECT_EQ(r.err, QString());
    }
}

TEST_F(CliTest, HostileArgumentsInErrorLinesAreShownEscaped) {
    const QString hostile = QStringLiteral("\x1b]0;owned\x07\x1b[2J");
    const QString shown = QStringLiteral("\\x1b]0;owned\\x07\\x1b[2J");
    const struct {
        const char* name;
        QStringList args;
        int status;
    } cases[] = {
        {"unknown command", {hostile}, 2},
        {"set", {"set", hostile + "=1"}, 2},
        {"option value", {"--sim-report-length", hostile, "status"}, 2},
        {"udev-rule configuration", {"--config", dir.filePath(hostile), "udev-rule"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // These runs use --simulate and the folder's configuration without a state file; the
        // case's arguments follow.
        const Result r = Run(c.args, false);
        // Mistakes in arguments exit 2. A configuration file that cannot be used by udev-rule
        // exits 1.
        EXPECT_EQ(r.status, c.status);
        EXPECT_FALSE(HasControl(r.err)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(shown)) << r.err.toStdString();
        // The escaped text sits within a single error line; the escape sequences add no line
        // breaks.
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    }
}

} // namespace
