// "--sim-state FILE" for the program: the option is read off the command line, the file is
// loaded before the first device scan, rewritten while the program runs and written once more
// when it ends; a file it cannot read stays as it was.
#include "GuiTestSupport.h"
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

struct Parsed {
    const char* name;
    QStringList arguments;
    bool simulate;
    QString stateFile;
    QStringList forTheCore;
};

TEST(SimStateOption, IsTakenOffTheCommandLine) {
    const Parsed cases[] = {
        {"none", {"DEBUG"}, false, {}, {"DEBUG"}},
        {"with the simulator",
         {"--simulate", "--sim-state", "/tmp/s.json", "DEBUG"},
         true,
         "/tmp/s.json",
         {"DEBUG"}},
        {"before the configuration path",
         {"--sim-state", "s.json", "my.ini"},
         false,
         "s.json",
         {"my.ini"}},
        {"the last one wins",
         {"--sim-state", "a.json", "--simulate", "--sim-state", "b.json"},
         true,
         "b.json",
         {}},
        {"no file name", {"my.ini", "--sim-state"}, false, {}, {"my.ini"}},
    };
    for (const Parsed& c : cases) {
        SCOPED_TRACE(c.name);
        const TStartOptions o = TStartOptions::FromArguments("/opt/q/quivra-cc", c.arguments);
        EXPECT_EQ(o.ExecutablePath, QStringLiteral("/opt/q/quivra-cc"));
        EXPECT_EQ(o.Simulate, c.simulate);
        EXPECT_EQ(o.SimStateFile, c.stateFile);
        EXPECT_EQ(o.Arguments, c.forTheCore);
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
