#include "CliOutput.h"

#include "CliOptions.h"
#include "CliView.h"

#include "devicelink/Utils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace cli {

void Out(const QString& text) {
    std::fputs(text.toUtf8().constData(), stdout);
}

void OutLine(const QString& text) {
    Out(text + QLatin1Char('\n'));
}

void OutJson(const QJsonValue& value) {
    const QJsonDocument doc =
        value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    Out(QString::fromUtf8(doc.toJson(QJsonDocument::Indented)));
}

int Fail(const QString& message) {
    std::fprintf(stderr, "quivractl: %s\n", OneLine(message).toUtf8().constData());
    return kExitFailed;
}

void PrintStatus(const QString& tracker, const QString& indicator, std::optional<bool> on,
                 bool json) {
    if (json) {
        QJsonObject o;
        o[QStringLiteral("tracker")] = tracker;
        o[QStringLiteral("indicator")] = indicator;
        o[QStringLiteral("trackerOn")] = on ? QJsonValue(*on) : QJsonValue();
        OutJson(o);
        return;
    }
    OutLine(QStringLiteral("Трекер: ") + tracker);
    OutLine(QStringLiteral("Индикатор: ") + indicator);
    OutLine(QStringLiteral("tracker on: ") +
            (!on   ? QStringLiteral("unknown (the device is not asked)")
             : *on ? QStringLiteral("yes")
                   : QStringLiteral("no")));
}

void PrintParams(const ynq::TDataArray& raw, bool json, bool rawBytes) {
    if (rawBytes) {
        if (json) {
            QJsonArray bytes;
            for (std::size_t i = 0; i < ynq::kParamBlockSize; ++i)
                bytes.append(raw[i]);
            OutJson(QJsonObject{{QStringLiteral("raw"), bytes}});
            return;
        }
        for (std::size_t row = 0; row < ynq::kParamBlockSize; row += 16) {
            const std::size_t n = std::min<std::size_t>(16, ynq::kParamBlockSize - row);
            OutLine(QStringLiteral("%1  ").arg(row, 4, 16, QLatin1Char('0')).toUpper() +
                    YnqUtils::HexBytes(std::span<const uint8_t>(raw.data() + row, n)));
        }
        return;
    }
    const ynq::TrackerParams params = ynq::DecodeParams(raw, std::nullopt);
    QJsonObject object;
    for (const ynq::FieldInfo& f : ynq::EditableFields()) {
        const QString name =
            QString::fromLatin1(f.name.data(), static_cast<qsizetype>(f.name.size()));
        const std::optional<int> v = ynq::FieldValue(f, params);
        if (json)
            object[name] = v ? QJsonValue(*v) : QJsonValue();
        else
            OutLine(name + QLatin1Char('=') + (v ? QString::number(*v) : QString()));
    }
    if (json)
        OutJson(object);
}

} // namespace cli
