/*
 * Saves and restores the simulated tracker's memory blocks and power state, the indicator's mask
 * and LEDs, and whether the gamepad is plugged, as an indented JSON document. modelStateText
 * builds the text and writeModelState writes it through QSaveFile, so the target is replaced only
 * on commit. loadModelState reads a size-bounded regular file and passes the bytes to
 * applyModelStateText. That function checks every field through Reader, which keeps the first
 * fault, and writes into the caller's models only when nothing failed.
 */
#include "sim/SimState.h"

#include "platform/RegularFile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSaveFile>

#include <optional>

namespace sim {

namespace {

// On load, both the format tag and the version must match exactly.
const QString kFormat = QStringLiteral("quivra-sim-state");
constexpr int kVersion = 1;

// Pairs an LED's JSON key with member pointers to its on flag and level, so saving and loading
// treat all three LEDs in one loop.
struct Led {
    const char* key;
    bool IndicatorModel::*on;
    uint8_t IndicatorModel::*level;
};
constexpr Led kLeds[] = {
    {"ir", &IndicatorModel::irOn, &IndicatorModel::irLevel},
    {"blue", &IndicatorModel::blueOn, &IndicatorModel::blueLevel},
    {"red", &IndicatorModel::redOn, &IndicatorModel::redLevel},
};

// Writes two uppercase digits per byte, so bytes 0x0A, 0xFF become "0AFF" and a block is 2 ×
// kBlockSize characters.
QString toHex(const std::array<uint8_t, kBlockSize>& block) {
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(block.data()), kBlockSize).toHex().toUpper());
}

// Returns -1 for anything that is not an ASCII hexadecimal digit.
int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') {
        return u - '0';
    }
    if (u >= 'a' && u <= 'f') {
        return u - 'a' + 10;
    }
    if (u >= 'A' && u <= 'F') {
        return u - 'A' + 10;
    }
    return -1;
}

// Collects the first fault found while reading; later checks are skipped once one is set.
class Reader {
public:
    explicit Reader(QString path) : path_(std::move(path)) {}

    bool failed() const { return !fault_.isEmpty(); }
    QString message() const { return QStringLiteral("state file %1: %2").arg(path_, fault_); }
    // Only the first fault is kept; later calls are ignored, so the message names the earliest
    // problem.
    void fault(const QString& text) {
        if (fault_.isEmpty()) {
            fault_ = text;
        }
    }

    // A missing key or a non-object value is a fault and yields an empty object. Lookups in it
    // then fail too, but only the first fault is reported.
    QJsonObject object(const QJsonObject& parent, const QString& key, const QString& where) {
        const QJsonValue value = parent.value(key);
        if (!value.isObject()) {
            fault(QStringLiteral("\"%1\" must be an object").arg(where));
            return {};
        }
        return value.toObject();
    }

    bool boolean(const QJsonObject& parent, const QString& key, const QString& where) {
        const QJsonValue value = parent.value(key);
        if (!value.isBool()) {
            fault(QStringLiteral("\"%1\" must be true or false").arg(where));
            return false;
        }
        return value.toBool();
    }

    // The value must be a JSON number equal to a whole int within range: 2.5 fails as not whole,
    // and 300 fails against a high of 255. On failure it returns low, and the caller discards that
    // value.
    int integer(const QJsonObject& parent, const QString& key, const QString& where, int low,
                int high) {
        const QJsonValue value = parent.value(key);
        const double number = value.toDouble(-1.0);
        const int whole = value.toInt(low - 1);
        if (!value.isDouble() || number != whole || whole < low || whole > high) {
            fault(QStringLiteral("\"%1\" must be a whole number from %2 to %3")
                      .arg(where)
                      .arg(low)
                      .arg(high));
            return low;
        }
        return whole;
    }

    // The string must hold exactly 2 × kBlockSize hexadecimal digits. The loop stops at the first
    // bad digit, and a failed block is discarded because the load then fails.
    std::array<uint8_t, kBlockSize> block(const QJsonObject& parent, const QString& key,
                                          const QString& where) {
        std::array<uint8_t, kBlockSize> bytes{};
        const QJsonValue value = parent.value(key);
        const QString text = value.toString();
        bool good = value.isString() && text.size() == qsizetype{2} * kBlockSize;
        for (int i = 0; good && i < kBlockSize; ++i) {
            const int high = hexDigit(text[qsizetype{2} * i]);
            const int low = hexDigit(text[qsizetype{2} * i + 1]);
            good = high >= 0 && low >= 0;
            bytes[static_cast<std::size_t>(i)] = static_cast<uint8_t>(high * 16 + low);
        }
        if (!good) {
            fault(QStringLiteral("\"%1\" must be %2 hexadecimal digits (%3 bytes)")
                      .arg(where)
                      .arg(2 * kBlockSize)
                      .arg(kBlockSize));
        }
        return bytes;
    }

private:
    QString path_;
    QString fault_;
};

// A null error pointer is allowed; the text is then dropped.
void setError(QString* error, const QString& text) {
    if (error != nullptr) {
        *error = text;
    }
}

} // namespace

QByteArray modelStateText(const TrackerModel& tracker, const IndicatorModel& indicator,
                          bool gamepadPlugged) {
    QJsonObject trackerJson{
        {QStringLiteral("eeprom"), toHex(tracker.eeprom)},
        {QStringLiteral("ram"), toHex(tracker.ram)},
        {QStringLiteral("on"), tracker.on},
    };
    QJsonObject indicatorJson{{QStringLiteral("mask"), indicator.mask}};
    for (const Led& led : kLeds) {
        indicatorJson.insert(QLatin1String(led.key),
                             QJsonObject{{QStringLiteral("on"), indicator.*led.on},
                                         {QStringLiteral("level"), indicator.*led.level}});
    }
    const QJsonObject root{
        {QStringLiteral("format"), kFormat},
        {QStringLiteral("version"), kVersion},
        {QStringLiteral("tracker"), trackerJson},
        {QStringLiteral("indicator"), indicatorJson},
        {QStringLiteral("gamepad"), QJsonObject{{QStringLiteral("plugged"), gamepadPlugged}}},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// A failure when opening or committing leaves any existing file at the path as it was, and the
// reason is reported through error.
bool writeModelState(const QString& path, const QByteArray& text, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error,
                 QStringLiteral("state file %1: cannot write: %2").arg(path, file.errorString()));
        return false;
    }
    file.write(text);
    if (!file.commit()) {
        setError(error,
                 QStringLiteral("state file %1: cannot write: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

bool loadModelState(const QString& path, TrackerModel& tracker, IndicatorModel& indicator,
                    std::optional<bool>* gamepadPlugged, QString* error) {
    // A state file is a few hundred bytes; anything far larger is not one. Named pipes and
    // devices are refused without waiting.
    constexpr qint64 kMaxSize = qint64{64} * 1024;
    QString reason;
    const std::optional<QByteArray> bytes = platform::ReadRegularFile(path, kMaxSize, &reason);
    if (!bytes) {
        setError(error, QStringLiteral("state file %1: cannot read: %2").arg(path, reason));
        return false;
    }
    return applyModelStateText(*bytes, path, tracker, indicator, gamepadPlugged, error);
}

bool applyModelStateText(const QByteArray& text, const QString& name, TrackerModel& tracker,
                         IndicatorModel& indicator, std::optional<bool>* gamepadPlugged,
                         QString* error) {
    // Either a parse error or a non-object top level fails the load; document.object() then yields
    // an empty root.
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    Reader reader(name);
    if (parseError.error != QJsonParseError::NoError) {
        reader.fault(QStringLiteral("not valid JSON (%1 at offset %2)")
                         .arg(parseError.errorString())
                         .arg(parseError.offset));
    } else if (!document.isObject()) {
        reader.fault(QStringLiteral("the top level must be an object"));
    }
    const QJsonObject root = document.object();
    if (!reader.failed() && root.value(QStringLiteral("format")).toString() != kFormat) {
        reader.fault(QStringLiteral("\"format\" must be \"%1\"").arg(kFormat));
    }
    if (!reader.failed()) {
        // Low and high are both kVersion, so any other version is refused.
        reader.integer(root, QStringLiteral("version"), QStringLiteral("version"), kVersion,
                       kVersion);
    }

    // Works on copies, so a failure partway through leaves the caller's models untouched. Fields
    // not stored in the file carry over unchanged.
    TrackerModel newTracker = tracker;
    IndicatorModel newIndicator = indicator;
    const QJsonObject t = reader.object(root, QStringLiteral("tracker"), QStringLiteral("tracker"));
    if (!reader.failed()) {
        newTracker.eeprom =
            reader.block(t, QStringLiteral("eeprom"), QStringLiteral("tracker.eeprom"));
        newTracker.ram = reader.block(t, QStringLiteral("ram"), QStringLiteral("tracker.ram"));
        newTracker.on = reader.boolean(t, QStringLiteral("on"), QStringLiteral("tracker.on"));
    }
    const QJsonObject ind =
        reader.object(root, QStringLiteral("indicator"), QStringLiteral("indicator"));
    if (!reader.failed()) {
        newIndicator.mask = static_cast<uint8_t>(
            reader.integer(ind, QStringLiteral("mask"), QStringLiteral("indicator.mask"), 0, 255));
    }
    // Each LED stops the loop as soon as a fault exists, so only the first bad LED is reported.
    for (const Led& led : kLeds) {
        if (reader.failed()) {
            break;
        }
        const QString where = QStringLiteral("indicator.%1").arg(QLatin1String(led.key));
        const QJsonObject o = reader.object(ind, QLatin1String(led.key), where);
        if (reader.failed()) {
            break;
        }
        const bool on = reader.boolean(o, QStringLiteral("on"), where + QStringLiteral(".on"));
        const int level =
            reader.integer(o, QStringLiteral("level"), where + QStringLiteral(".level"), 0, 255);
        // An LED that is on with level 0 is refused; an LED that is off may have any level.
        if (!reader.failed() && on && level == 0) {
            reader.fault(
                QStringLiteral("\"%1\" is on with level 0; a lit LED needs a level").arg(where));
        }
        newIndicator.*led.on = on;
        newIndicator.*led.level = static_cast<uint8_t>(level);
    }
    std::optional<bool> newGamepad;
    // The gamepad object is optional; without it, newGamepad stays empty and the caller's value is
    // left as it was.
    if (!reader.failed() && root.contains(QStringLiteral("gamepad"))) {
        const QJsonObject pad =
            reader.object(root, QStringLiteral("gamepad"), QStringLiteral("gamepad"));
        if (!reader.failed()) {
            newGamepad =
                reader.boolean(pad, QStringLiteral("plugged"), QStringLiteral("gamepad.plugged"));
        }
    }

    // All or nothing: the models are assigned only after every check has passed.
    if (reader.failed()) {
        setError(error, reader.message());
        return false;
    }
    tracker = newTracker;
    indicator = newIndicator;
    // The caller may pass null to ignore the gamepad state.
    if (gamepadPlugged != nullptr && newGamepad) {
        *gamepadPlugged = newGamepad;
    }
    return true;
}

} // namespace sim
