/*
 * Writes all of quivractl's output through two stream pointers that start as stdout and stderr and
 * that SetStreams can swap; every write is flushed at once. Lines on stderr are joined to one
 * line, escaped by Shown and prefixed, while the text helpers word the failures and PrintStatus
 * and PrintParams render a command's answer either as JSON or as plain lines.
 */
#include "CliOutput.h"

#include "CliOptions.h"

#include "core/TerminalText.h"
#include "devicelink/Utils.h"
#include "lang/CoreTexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace cli {

namespace {

std::FILE* outStream = stdout;
std::FILE* errStream = stderr;

// Line breaks as blanks: a message of the core may be worded on two lines.
QString OneLine(QString text) {
    // Replacing "\r\n" before "\n" turns a CRLF break into one blank; the other order would leave
    // the "\r" behind.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

void ErrLine(const QString& text) {
    // Written as UTF-8 and flushed after each line, so a message is out before whatever the run
    // writes next.
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), errStream);
    std::fflush(errStream);
}

} // namespace

void SetStreams(std::FILE* out, std::FILE* err) {
    outStream = out;
    errStream = err;
}

void Out(const QString& text) {
    std::fputs(text.toUtf8().constData(), outStream);
    std::fflush(outStream);
}

void OutLine(const QString& text) {
    Out(text + QLatin1Char('\n'));
}

void OutJson(const QJsonValue& value) {
    // A scalar value is neither array nor object, so it is printed as the empty object "{}".
    const QJsonDocument doc =
        value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    Out(core::TerminalJson(QString::fromUtf8(doc.toJson(QJsonDocument::Indented))));
}

QString Shown(const QString& text) {
    return core::TerminalText(text);
}

void Tell(const QString& message) {
    // Line breaks are joined first, then the whole is escaped; the prefix is added afterwards and
    // stays as it is.
    ErrLine(QStringLiteral("quivractl: ") + Shown(OneLine(message)));
}

int Fail(const QString& message) {
    Tell(message);
    return kExitFailed;
}

void TellLog(const QString& line) {
    ErrLine(QStringLiteral("log: ") + Shown(OneLine(line)));
}

QString TrackerNotFound() {
    return CliText::tr("трекер не найден");
}

QString IndicatorNotFound() {
    return CliText::tr("индикатор не найден");
}

QString TrackerNeededFor(const QString& what) {
    return CliText::tr("трекер не найден: для %1 нужны оба устройства").arg(what);
}

QString IndicatorNeededFor(const QString& what) {
    return CliText::tr("индикатор не найден: для %1 нужны оба устройства").arg(what);
}

QString ReadingTheParameters() {
    return CliText::tr("чтения параметров");
}

QString HistogramNotAnswered() {
    return CliText::tr("трекер не ответил на запрос гистограммы");
}

void PrintStatus(const QString& tracker, const QString& indicator, std::optional<bool> on,
                 bool json) {
    if (json) {
        QJsonObject o;
        o[QStringLiteral("tracker")] = tracker;
        o[QStringLiteral("indicator")] = indicator;
        // An unknown state is written as null, with the key still present.
        o[QStringLiteral("trackerOn")] = on ? QJsonValue(*on) : QJsonValue();
        OutJson(o);
        return;
    }
    OutLine(CliText::tr("Трекер: ") + Shown(lang::StatusLineText(tracker)));
    OutLine(CliText::tr("Индикатор: ") + Shown(lang::StatusLineText(indicator)));
    // nullopt shows as unknown, true as yes, false as no.
    OutLine(CliText::tr("Трекер включен: ") +
            (!on ? CliText::tr("неизвестно (устройство не опрашивается)")
             : *on ? CliText::tr("да")
                   : CliText::tr("нет")));
}

void PrintParams(const ynq::TDataArray& raw, bool json, bool rawBytes) {
    if (rawBytes) {
        if (json) {
            QJsonArray bytes;
            // Only the first kParamBlockSize bytes, as numbers.
            for (std::size_t i = 0; i < ynq::kParamBlockSize; ++i)
                bytes.append(raw[i]);
            OutJson(QJsonObject{{QStringLiteral("raw"), bytes}});
            return;
        }
        // Sixteen bytes a row, with the last row holding the rest: for a 124-byte block the rows
        // start at 0000, 0010 … 0070, and the last one has 12 bytes.
        for (std::size_t row = 0; row < ynq::kParamBlockSize; row += 16) {
            const std::size_t n = std::min<std::size_t>(16, ynq::kParamBlockSize - row);
            // The offset as four hex digits in upper case, e.g. row 112 gives "0070  ".
            OutLine(QStringLiteral("%1  ").arg(row, 4, 16, QLatin1Char('0')).toUpper() +
                    YnqUtils::HexBytes(std::span<const uint8_t>(raw.data() + row, n)));
        }
        return;
    }
    const ynq::TrackerParams params = ynq::DecodeParams(raw, std::nullopt);
    QJsonObject object;
    // Plain lines follow the order of EditableFields; a QJsonObject sorts its keys, so JSON lists
    // the fields by name.
    for (const ynq::FieldInfo& f : ynq::EditableFields()) {
        const QString name =
            QString::fromLatin1(f.name.data(), static_cast<qsizetype>(f.name.size()));
        const std::optional<int> v = ynq::FieldValue(f, params);
        // A field without a value is null in JSON and "NAME=" with nothing after it in plain
        // output.
        if (json)
            object[name] = v ? QJsonValue(*v) : QJsonValue();
        else
            OutLine(name + QLatin1Char('=') + (v ? QString::number(*v) : QString()));
    }
    if (json)
        OutJson(object);
}

} // namespace cli
