// The keeper of the state file: loads it, creates a missing one, rewrites it once per burst of
// changes and at the end, and never writes over a file it could not read.
#include "SimFixture.h"

#include "sim/SimStateKeeper.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>

using namespace simtest;

namespace statekeepertest {
namespace {

// Runs SimStateKeeper against a file in a temporary folder. Start loads an existing state file
// into the controller or creates a missing one. Later changes to stored state are written once,
// after the event-loop turn they happen in, and destroying the controller writes the last state. A
// file that fails to load stops the keeper from keeping and is never written, while a file that
// cannot be created leaves the keeper active so the next change tries again. writeCount, the
// number of completed writes, is the main probe; kOn switches the tracker on and kSetLed sets the
// indicator LEDs.
constexpr uint8_t kOn = 0x1D, kSetLed = 0x0B;

// A state file as quivractl wrote it before the gamepad entry existed: EEPROM 0xA1 everywhere,
// RAM 0x3C, the tracker on, the blue LED lit at 200.
QByteArray olderQuivractlFile() {
    // %1 and %2 become A1 and 3C repeated kBlockSize times, two hex digits per byte; the file has
    // no gamepad object.
    return QStringLiteral(R"({
    "format": "quivra-sim-state",
    "indicator": {
        "blue": {"level": 200, "on": true},
        "ir": {"level": 0, "on": false},
        "mask": 34,
        "red": {"level": 0, "on": false}
    },
    "tracker": {"eeprom": "%1", "on": true, "ram": "%2"},
    "version": 1
}
)")
        .arg(QStringLiteral("A1").repeated(sim::kBlockSize),
             QStringLiteral("3C").repeated(sim::kBlockSize))
        .toUtf8();
}

class StateKeeperTest : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("state.json");
    }

    // Called after start() in each case, so the keeper is bound to the current controller and
    // path.
    void makeKeeper() { keeper = std::make_unique<sim::SimStateKeeper>(*hid, path); }

    QByteArray file() const {
        QFile f(path);
        // A missing or unreadable file reads as empty bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QJsonObject json() const { return QJsonDocument::fromJson(file()).object(); }
    void writeFile(const QByteArray& content) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

    // The event loop for a few turns: the keeper's writes wait for the end of a turn.
    static void settle() {
        // Five calls to pump leave room for a deferred write to run.
        for (int i = 0; i < 5; ++i) {
            pump();
        }
    }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<sim::SimStateKeeper> keeper;
};

TEST_F(StateKeeperTest, CreatesAMissingFileAndRewritesItAfterEveryChange) {
    makeKeeper();
    QString error;
    ASSERT_TRUE(keeper->Start(&error)) << error.toStdString();
    EXPECT_TRUE(keeper->Keeping());
    // The missing file is created during Start, so one write has already happened.
    EXPECT_EQ(keeper->writeCount(), 1);
    EXPECT_EQ(file(), hid->stateText()) << "created at once";

    struct Step {
        const char* what;
        std::function<void()> act;
        int writes; // total
    };
    // writes holds running totals: the button press and the histogram poll leave the count at 4,
    // so neither counts as a state change.
    const Step steps[] = {
        {"tracker on", [this] { command(tracker, kOn); }, 2},
        {"gamepad plugged", [this] { hid->plugGamepad(true); }, 3},
        {"LEDs lit",
         [this] {
             command(indicator, kSetLed, {0x22, 0, 150, 0});
         },
         4},
        {"a button press is not in the file", [this] { hid->pressGamepadButton(3, true); }, 4},
        {"nor is a histogram request", [this] { command(tracker, 0x1B); }, 4},
    };
    int written = keeper->writeCount();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // Checked right after the action and before settle, the count must not have moved yet.
        EXPECT_EQ(keeper->writeCount(), written) << "written after the turn, not inside it";
        settle();
        EXPECT_EQ(keeper->writeCount(), step.writes);
        EXPECT_EQ(file(), hid->stateText());
        written = keeper->writeCount();
    }
    EXPECT_TRUE(json().value("tracker").toObject().value("on").toBool());
    EXPECT_TRUE(json().value("gamepad").toObject().value("plugged").toBool());
}

TEST_F(StateKeeperTest, OneWritePerBurstOfChanges) {
    makeKeeper();
    ASSERT_TRUE(keeper->Start());
    const int before = keeper->writeCount();
    command(tracker, kOn);
    hid->setHead(30.0, 10.0);
    hid->plugGamepad(true);
    command(indicator, kSetLed, {0x44, 0, 0, 99});
    hid->plugIndicator(false);
    // Five changes in one turn (tracker on, head moved, gamepad plugged, LEDs set, indicator
    // unplugged) and still no write.
    EXPECT_EQ(keeper->writeCount(), before) << "nothing written inside the turn";
    settle();
    // All five land in a single write.
    EXPECT_EQ(keeper->writeCount(), before + 1);

    // The file holds the whole burst, and a fresh simulator loads it as quivractl would.
    sim::SimHidController probe;
    QString error;
    ASSERT_TRUE(probe.loadState(path, &error)) << error.toStdString();
    EXPECT_TRUE(probe.tracker().on);
    EXPECT_TRUE(probe.indicator().redOn);
    EXPECT_EQ(probe.indicator().redLevel, 99);
    EXPECT_TRUE(probe.gamepadPlugged());
}

TEST_F(StateKeeperTest, LoadsAFileQuivractlWroteAndRewritesItOnlyAfterAChange) {
    sim::SimConfig config;
    // The config plugs the gamepad and the file has no gamepad entry, so loading must leave it
    // plugged.
    config.gamepadPlugged = true;
    start(config);
    writeFile(olderQuivractlFile());
    makeKeeper();
    QString error;
    ASSERT_TRUE(keeper->Start(&error)) << error.toStdString();
    EXPECT_EQ(hid->tracker().eeprom[0], 0xA1);
    EXPECT_EQ(hid->tracker().ram[sim::kBlockSize - 1], 0x3C);
    EXPECT_TRUE(hid->tracker().on);
    EXPECT_TRUE(hid->indicator().blueOn);
    EXPECT_EQ(hid->indicator().blueLevel, 200);
    EXPECT_TRUE(hid->gamepadPlugged()) << "a file without the gamepad leaves it as it is";
    settle();
    // Loading writes nothing, and the file stays byte for byte as written.
    EXPECT_EQ(keeper->writeCount(), 0);
    EXPECT_EQ(file(), olderQuivractlFile()) << "loading alone rewrites nothing";

    hid->plugGamepad(false);
    settle();
    // A change after the load is written, and the file keeps the loaded EEPROM.
    EXPECT_EQ(keeper->writeCount(), 1);
    EXPECT_FALSE(json().value("gamepad").toObject().value("plugged").toBool(true));
    EXPECT_EQ(json().value("tracker").toObject().value("eeprom").toString(),
              QStringLiteral("A1").repeated(sim::kBlockSize));
}

TEST_F(StateKeeperTest, WritesTheLastStateWhenTheSimulatorGoes) {
    makeKeeper();
    ASSERT_TRUE(keeper->Start());
    command(tracker, kOn); // as the core's shutdown would, with no event loop after it
    // Destroying the controller writes the final state without any event-loop turn; 2 is the
    // creation plus this last write.
    hid.reset();
    // Both pointed into the destroyed controller.
    tracker = indicator = nullptr;
    EXPECT_TRUE(json().value("tracker").toObject().value("on").toBool());
    EXPECT_EQ(keeper->writeCount(), 2);
    EXPECT_FALSE(keeper->Keeping());
    EXPECT_TRUE(keeper->Flush()) << "nothing left to do";
}

TEST_F(StateKeeperTest, AFileThatCannotBeReadIsNeverWritten) {
    const QByteArray good = hid->stateText();
    struct Case {
        const char* name;
        QByteArray content;
        const char* mentions;
    };
    // Each file fails to load for a different reason; the third needs stateText to contain the
    // exact text "plugged": false for the replacement to break it.
    const Case cases[] = {
        {"not json", "{\"format\": ", "JSON"},
        {"another program's file", "{\"format\": \"something else\"}", "format"},
        {"gamepad entry broken", QByteArray(good).replace("\"plugged\": false", "\"plugged\": 0"),
         "gamepad.plugged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh controller, since the previous pass destroyed its own.
        start(sim::SimConfig{});
        writeFile(c.content);
        makeKeeper();
        QString error;
        EXPECT_FALSE(keeper->Start(&error));
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        EXPECT_TRUE(error.contains(c.mentions)) << error.toStdString();
        // A failed load leaves the keeper not keeping.
        EXPECT_FALSE(keeper->Keeping());

        command(tracker, kOn);
        hid->plugGamepad(true);
        settle();
        // Flush reports success when there is nothing to write.
        EXPECT_TRUE(keeper->Flush());
        hid.reset(); // the end of the run
        tracker = indicator = nullptr;
        // Destroying the controller and then the keeper, the two points that could write, must
        // leave the file as it was.
        keeper.reset();
        EXPECT_EQ(file(), c.content) << "left untouched";
    }

    // A named pipe is no state file: refused without waiting for a writer, and left a pipe.
    start(sim::SimConfig{});
    const QString fifo = dir.filePath("pipe.json");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Built directly and bound to the pipe's path instead of path.
    sim::SimStateKeeper onPipe(*hid, fifo);
    QString error;
    EXPECT_FALSE(onPipe.Start(&error));
    EXPECT_TRUE(error.contains("not a regular file")) << error.toStdString();
    hid->plugGamepad(true);
    settle();
    hid.reset();
    tracker = indicator = nullptr;
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &info), 0);
    // The path is still a pipe, so nothing replaced it with a regular file.
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(StateKeeperTest, AFileThatCannotBeCreatedIsTriedAgainAtTheNextChange) {
    const QString folder = dir.filePath("later");
    // The folder does not exist yet, so the first write fails.
    path = folder + "/state.json";
    makeKeeper();
    QString error;
    EXPECT_FALSE(keeper->Start(&error));
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    // Unlike a file that fails to load, a failed creation keeps the keeper active.
    EXPECT_TRUE(keeper->Keeping());
    EXPECT_EQ(keeper->writeCount(), 0);

    ASSERT_TRUE(QDir().mkpath(folder));
    hid->plugGamepad(true);
    settle();
    // With the folder made, the next change writes and succeeds.
    EXPECT_EQ(keeper->writeCount(), 1);
    EXPECT_EQ(file(), hid->stateText());
}

} // namespace
} // namespace statekeepertest
