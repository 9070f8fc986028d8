// "--sim-state FILE" for the program: the option is read off the command line, the file is
// loaded before the first device scan, rewritten while the program runs and written once more
// when it ends; a file it cannot read stays as it was.
#include "GuiTestSupport.h"
#include "core/Configuration.h"
#include "core/CplData.h"
#include "sim/SimHid.h"
#include "sim/SimStateKeeper.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using guitest::WaitFor;

// What one command line of the program asks for: the simulator, its state file, the
// configuration the core reads and whether the log is on.
struct Parsed {
    QStringList arguments;
    bool simulate;
    QString stateFile;
    QString config; // empty: the default one beside the executable
    bool debug;
};

TEST(ProgramCommandLine, OurOptionsConfigAndDebugInAnyOrder) {
    const QString none;
    const Parsed cases[] = {
        // The designed command line, as typed: the first word is the configuration unless it
        // begins with "-" (so "DEBUG" alone names a file), "DEBUG" anywhere is the switch.
        {{}, false, none, none, false},
        {{"DEBUG"}, false, none, "DEBUG", true},
        {{"my.ini"}, false, none, "my.ini", false},
        {{"my.ini", "debug"}, false, none, "my.ini", true},
        {{"DEBUG", "my.ini"}, false, none, "DEBUG", true},
        {{"-TRAY"}, false, none, none, false},
        {{"-TRAY", "my.ini", "DeBuG"}, false, none, none, true},
        // With options of ours, CONFIG and DEBUG in any order.
        {{"--simulate", "DEBUG"}, true, none, none, true},
        {{"DEBUG", "--simulate"}, true, none, none, true},
        {{"--simulate", "--sim-state", "s.json", "DEBUG"}, true, "s.json", none, true},
        {{"--sim-state", "s.json", "debug", "--simulate"}, true, "s.json", none, true},
        {{"--simulate", "my.ini"}, true, none, "my.ini", false},
        {{"my.ini", "--simulate"}, true, none, "my.ini", false},
        {{"--simulate", "my.ini", "DEBUG"}, true, none, "my.ini", true},
        {{"--simulate", "DEBUG", "my.ini"}, true, none, "my.ini", true},
        {{"DEBUG", "--simulate", "my.ini"}, true, none, "my.ini", true},
        {{"DEBUG", "my.ini", "--simulate"}, true, none, "my.ini", true},
        {{"my.ini", "DEBUG", "--sim-state", "s.json", "--simulate"},
         true,
         "s.json",
         "my.ini",
         true},
        {{"--sim-state", "s.json", "my.ini"}, false, "s.json", "my.ini", false},
        {{"--simulate", "./DEBUG"}, true, none, "./DEBUG", false}, // a file named DEBUG
        {{"--simulate", "-TRAY", "my.ini"}, true, none, none, false},
        {{"--simulate", "DEBUG", "-TRAY"}, true, none, none, true},
        // The state file is never the configuration; the last one wins; one without a name is
        // dropped.
        {{"--sim-state", "a.json", "--simulate", "--sim-state", "b.json"},
         true,
         "b.json",
         none,
         false},
        {{"my.ini", "--sim-state"}, false, none, "my.ini", false},
        {{"--sim-state"}, false, none, none, false},
    };
    const QString exe = QStringLiteral("/opt/q/quivra-cc");
    for (const Parsed& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const TStartOptions o = TStartOptions::FromArguments(exe, c.arguments);
        EXPECT_EQ(o.ExecutablePath, exe);
        EXPECT_EQ(o.Simulate, c.simulate);
        EXPECT_EQ(o.SimStateFile, c.stateFile);
        EXPECT_EQ(core::ConfigFilePath(exe, o.Arguments).toStdString(),
                  (c.config.isEmpty() ? exe + QStringLiteral(".ini") : c.config).toStdString());
        EXPECT_EQ(core::HasDebugArgument(o.Arguments), c.debug);
    }
}

class SimStateAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("sim-state.json");
    }

    QByteArray file() const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QJsonObject json() const { return QJsonDocument::fromJson(file()).object(); }
    void writeFile(const QByteArray& content) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

    // A state file as a simulator with these changes writes it.
    QByteArray stateFrom(const std::function<void(sim::SimHidController&)>& change) {
        sim::SimHidController source;
        change(source);
        return source.stateText();
    }

    QTemporaryDir dir;
    QString path;
};

TEST_F(SimStateAppTest, LoadedBeforeTheFirstScanKeptCurrentAndWrittenAtTheEnd) {
    writeFile(stateFrom([](sim::SimHidController& s) {
        s.tracker().eeprom[0] = 0x5E;
        s.tracker().on = true;
        s.plugGamepad(true);
    }));
    TStartOptions options;
    options.SimStateFile = path;
    bool loadedBeforeScan = false;
    options.PrepareSimulator = [&loadedBeforeScan](sim::SimHidController& s) {
        loadedBeforeScan = s.openCount() == 0 && s.tracker().eeprom[0] == 0x5E && s.tracker().on &&
                           s.gamepadPlugged();
    };
    guitest::RunningApp running = guitest::StartApp(options);
    sim::SimHidController* sim = running.app->Simulator();
    ASSERT_NE(sim, nullptr);
    ASSERT_NE(running.app->SimState(), nullptr);
    EXPECT_TRUE(loadedBeforeScan);
    EXPECT_TRUE(running.app->SimState()->Keeping());

    // The core switched the tracker it found off; the file says so once the loop has run.
    EXPECT_FALSE(sim->tracker().on);
    EXPECT_TRUE(WaitFor([&] { return file() == sim->stateText(); }, 3000));
    EXPECT_FALSE(json().value("tracker").toObject().value("on").toBool(true));

    sim->plugGamepad(false);
    EXPECT_TRUE(WaitFor([&] { return file() == sim->stateText(); }, 3000));
    EXPECT_FALSE(json().value("gamepad").toObject().value("plugged").toBool(true));

    // Switched on through the program, and the program ends: its shutdown switches the tracker
    // off again, and that last state is kept.
    running.app->Core()->TrackerOn();
    ASSERT_TRUE(sim->tracker().on);
    EXPECT_TRUE(
        WaitFor([&] { return json().value("tracker").toObject().value("on").toBool(); }, 3000));
    running.app.reset();
    const QJsonObject end = json();
    EXPECT_FALSE(end.value("tracker").toObject().value("on").toBool(true));
    EXPECT_EQ(end.value("tracker").toObject().value("eeprom").toString().left(2),
              QStringLiteral("5E"));

    // And the next run starts from it.
    sim::SimHidController next;
    QString error;
    EXPECT_TRUE(next.loadState(path, &error)) << error.toStdString();
}

TEST_F(SimStateAppTest, AMissingFileIsCreatedAndABadOneLeftAlone) {
    {
        TStartOptions options;
        options.SimStateFile = path;
        guitest::RunningApp running = guitest::StartApp(options);
        EXPECT_TRUE(QFile::exists(path)) << "created at the start";
        sim::SimHidController probe;
        EXPECT_TRUE(probe.loadState(path));
    }

    const QByteArray bad = "{\"format\": \"quivra-sim-state\", \"version\": 1, \"tracker\": 7}";
    writeFile(bad);
    TStartOptions options;
    options.SimStateFile = path;
    guitest::RunningApp running = guitest::StartApp(options);
    ASSERT_NE(running.app->SimState(), nullptr);
    EXPECT_FALSE(running.app->SimState()->Keeping());
    running.app->Simulator()->plugGamepad(true);
    guitest::Pump(200);
    running.app.reset();
    EXPECT_EQ(file(), bad);
}

} // namespace
