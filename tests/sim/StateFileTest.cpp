// Saving and loading the simulated devices' memory; a bad file changes nothing.
#include "SimFixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace simtest;

namespace {

// Saves the simulated tracker, indicator and gamepad state to a JSON file with saveState and reads
// it back with loadState. A load must either apply the whole file or, on any failure, leave the
// controller unchanged and name the path and the offending entry. Each test works in its own
// temporary folder. Snapshot gathers the stored fields so that one equality check covers the
// state, and edit() builds a copy of a good file with one entry changed.
class StateFileTest : public SimFixture {
protected:
    // The fixture's SetUp runs first so hid exists, and the folder must be valid before its path
    // is used.
    void SetUp() override {
        SimFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("sim-state.json");
    }

    // The file is truncated, so shorter content fully replaces a longer file from an earlier case.
    void writeFile(const QByteArray& content) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    // A state that differs from a fresh controller's everywhere it can.
    void changeEverything() {
        // The casts keep only the low byte, so ram at i = 100 holds 300 - 256 = 44.
        sim::TrackerModel& t = hid->tracker();
        for (std::size_t i = 0; i < t.eeprom.size(); ++i) {
            t.eeprom[i] = static_cast<uint8_t>(255 - i);
            t.ram[i] = static_cast<uint8_t>(i * 3);
        }
        t.on = true;
        // RoundTrip later expects IR and blue lit and red off after this call.
        hid->indicator().applyLeds(0x37, 125, 200, 0);
        hid->plugGamepad(true);
    }

    QTemporaryDir dir;
    QString path;
};

// The defaulted == compares member by member, so a difference in any stored field makes snapshots
// unequal.
struct Snapshot {
    std::array<uint8_t, sim::kBlockSize> eeprom, ram;
    bool on;
    uint8_t mask;
    bool ir, blue, red;
    uint8_t irLevel, blueLevel, redLevel;
    bool gamepad;
    bool operator==(const Snapshot&) const = default;
};

// The file `root` with one entry of one of its objects replaced (or, with an undefined value,
// removed).
QByteArray edit(QJsonObject root, const QString& object, const QString& key,
                const QJsonValue& value) {
    // root arrives by value, so the caller's object is unchanged; a missing object gives an empty
    // one, and the edited copy is put back under the same name.
    QJsonObject inner = root.value(object).toObject();
    if (value.isUndefined()) {
        inner.remove(key);
    } else {
        inner.insert(key, value);
    }
    root.insert(object, inner);
    return QJsonDocument(root).toJson();
}

Snapshot snapshot(sim::SimHidController& hid) {
    const sim::TrackerModel& t = hid.tracker();
    const sim::IndicatorModel& i = hid.indicator();
    return {t.eeprom,
            t.ram,
            t.on,
            i.mask,
            i.irOn,
            i.blueOn,
            i.redOn,
            i.irLevel,
            i.blueLevel,
            i.redLevel,
            hid.gamepadPlugged()};
}

TEST_F(StateFileTest, RoundTrip) {
    changeEverything();
    const Snapshot saved = snapshot(*hid);
    QString error;
    ASSERT_TRUE(hid->saveState(path, &error)) << error.toStdString();

    // A default config gives a fresh controller, and the next check confirms it differs from the
    // saved state.
    start(sim::SimConfig{});
    ASSERT_NE(snapshot(*hid), saved);
    ASSERT_TRUE(hid->loadState(path, &error)) << error.toStdString();
    EXPECT_EQ(snapshot(*hid), saved);
    EXPECT_TRUE(hid->indicator().irOn);
    EXPECT_TRUE(hid->indicator().blueOn);
    EXPECT_FALSE(hid->indicator().redOn);

    // Saving again over the file replaces it with the same content.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray first = file.readAll();
    file.close();
    ASSERT_TRUE(hid->saveState(path, &error));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Saving the same state twice must yield identical bytes.
    EXPECT_EQ(file.readAll(), first);
}

TEST_F(StateFileTest, BadFilesAreRejectedWithoutChanges) {
    changeEverything();
    ASSERT_TRUE(hid->saveState(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file just saved, parsed, is the base that every case edits.
    const QJsonObject good = QJsonDocument::fromJson(file.readAll()).object();
    file.close();

    // Each case edits the good file in one place.
    struct Case {
        const char* name;
        QByteArray (*make)(const QJsonObject& root);
        const char* mentions; // part of the error message
    };
    const Case cases[] = {
        {"not json", [](const QJsonObject&) { return QByteArray("{\"format\": "); }, "JSON"},
        {"top level array", [](const QJsonObject&) { return QByteArray("[1, 2]"); }, "object"},
        {"wrong format",
         [](const QJsonObject& root) {
             QJsonObject r = root;
             r.insert("format", "something else");
             return QJsonDocument(r).toJson();
         },
         "format"},
        {"future version",
         [](const QJsonObject& root) {
             QJsonObject r = root;
             r.insert("version", 2);
             return QJsonDocument(r).toJson();
         },
         "version"},
        {"eeprom too short",
         [](const QJsonObject& r) {
             // 246 zero characters, which the test takes to be too short for the block.
             return edit(r, "tracker", "eeprom", QString(246, QChar('0')));
         },
         "tracker.eeprom"},
        {"eeprom not hex",
         [](const QJsonObject& r) {
             QString hex = r.value("tracker").toObject().value("eeprom").toString();
             // Index 100 lies inside the hex string, and G is not a hex digit.
             hex[100] = 'G';
             return edit(r, "tracker", "eeprom", hex);
         },
         "tracker.eeprom"},
        {"ram missing",
         [](const QJsonObject& r) { return edit(r, "tracker", "ram", QJsonValue::Undefined); },
         "tracker.ram"},
        {"on not boolean", [](const QJsonObject& r) { return edit(r, "tracker", "on", 1); },
         "tracker.on"},
        {"mask out of range",
         [](const QJsonObject& r) { return edit(r, "indicator", "mask", 256); }, "indicator.mask"},
        {"level not whole",
         [](const QJsonObject& r) {
             // 1.5 is not a whole level, and the message must name the nested entry
             // indicator.red.level.
             return edit(r, "indicator", "red", QJsonObject{{"on", false}, {"level", 1.5}});
         },
         "indicator.red.level"},
        {"lit with level 0",
         [](const QJsonObject& r) {
             // A lit LED with level 0 is refused for the blue entry.
             return edit(r, "indicator", "blue", QJsonObject{{"on", true}, {"level", 0}});
         },
         "indicator.blue"},
        {"led missing",
         [](const QJsonObject& r) { return edit(r, "indicator", "ir", QJsonValue::Undefined); },
         "indicator.ir"},
        {"gamepad not an object",
         [](const QJsonObject& root) {
             QJsonObject r = root;
             r.insert("gamepad", true);
             return QJsonDocument(r).toJson();
         },
         "gamepad"},
        {"gamepad plugged not boolean",
         [](const QJsonObject& r) { return edit(r, "gamepad", "plugged", "yes"); },
         "gamepad.plugged"},
    };

    start(sim::SimConfig{});
    // changeEverything put 255 - 0 = 0xFF at eeprom[0] in the good file, so 0x99 shows whether any
    // bad load touched the state.
    hid->tracker().eeprom[0] = 0x99; // the state a bad load must leave alone
    const Snapshot before = snapshot(*hid);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.make(good));
        QString error;
        EXPECT_FALSE(hid->loadState(path, &error));
        // Every message names the file and the failing entry.
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        EXPECT_TRUE(error.contains(c.mentions)) << error.toStdString();
        EXPECT_EQ(snapshot(*hid), before);
    }

    // The good file loads, so each case failed for its own edit.
    writeFile(QJsonDocument(good).toJson());
    EXPECT_TRUE(hid->loadState(path));
    // The good load does change the state, so the unchanged snapshots in the loop came from
    // refusals.
    EXPECT_NE(snapshot(*hid), before);
}

TEST_F(StateFileTest, MissingFileAndUnwritablePlace) {
    const Snapshot before = snapshot(*hid);
    QString error;
    // A missing file fails with its name in the message and changes nothing.
    EXPECT_FALSE(hid->loadState(dir.filePath("absent.json"), &error));
    EXPECT_TRUE(error.contains("absent.json")) << error.toStdString();
    EXPECT_EQ(snapshot(*hid), before);

    error.clear();
    const QString nowhere = dir.filePath("no-such-folder/state.json");
    // The folder does not exist, so saving fails and leaves no file behind.
    EXPECT_FALSE(hid->saveState(nowhere, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(nowhere));
}

TEST_F(StateFileTest, SpecialAndHugeFilesAreRefusedAtOnce) {
    const QString fifo = dir.filePath("pipe.json");
    // Opening a named pipe for reading blocks until a writer appears, so loadState has to refuse
    // it before reading.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    writeFile(
        QByteArray(qsizetype{100} * 1024, ' ')); // blanks: valid JSON padding, but no state file
    const struct {
        QString path;
        const char* reason;
    } cases[] = {{fifo, "not a regular file"},
                 {"/dev/zero", "not a regular file"},
                 {dir.path(), "not a regular file"},
                 {path, "too large"}};
    const Snapshot before = snapshot(*hid);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QString error;
        EXPECT_FALSE(hid->loadState(c.path, &error));
        EXPECT_TRUE(error.contains(c.path)) << error.toStdString();
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
        EXPECT_EQ(snapshot(*hid), before);
    }
}

} // namespace
