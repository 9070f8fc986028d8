/*
 * Parses a form's language-file section into property lines. ReadLangParams joins each key and
 * value back into one entry. ParseLangParam splits that entry at the first dot and the first
 * equals sign after it, looks the upper-cased property up in kProperties, and lets ReadValue check
 * the value by the property's kind. Any failure is kept as a LangLineFault on the returned
 * LangParam rather than dropped, so a caller can report or skip the line.
 */
#include "lang/LangParams.h"

#include "core/IniDocument.h"
#include "devicelink/Utils.h"

#include <array>
#include <limits>
#include <optional>

namespace lang {
namespace {

// Chooses how ReadValue checks a value: Boolean for VISIBLE only, Geometry for positions and sizes
// capped at kMaxLangGeometry, and Colour for every colour property.
enum class ValueKind { Boolean, Geometry, Colour };

struct PropertyRow {
    const char* name;
    LangProperty property;
    ValueKind kind;
};

constexpr auto kProperties = std::to_array<PropertyRow>({
    {"VISIBLE", LangProperty::Visible, ValueKind::Boolean},
    {"LEFT", LangProperty::Left, ValueKind::Geometry},
    {"TOP", LangProperty::Top, ValueKind::Geometry},
    {"WIDTH", LangProperty::Width, ValueKind::Geometry},
    {"HEIGHT", LangProperty::Height, ValueKind::Geometry},
    {"COLOR", LangProperty::Color, ValueKind::Colour},
    {"FONTCOLOR", LangProperty::FontColor, ValueKind::Colour},
    {"DISABLEDTEXTCOLOR", LangProperty::DisabledTextColor, ValueKind::Colour},
    {"DATACOLOR", LangProperty::DataColor, ValueKind::Colour},
    {"FIXEDCOLOR", LangProperty::FixedColor, ValueKind::Colour},
    {"HIGHLIGHTCOLOR", LangProperty::HighlightColor, ValueKind::Colour},
    {"SHADOWCOLOR", LangProperty::ShadowColor, ValueKind::Colour},
    {"TITLECOLOR", LangProperty::TitleColor, ValueKind::Colour},
    {"BRUSHHICOLOR", LangProperty::BrushHiColor, ValueKind::Colour},
    {"FONTHICOLOR", LangProperty::FontHiColor, ValueKind::Colour},
    {"COLORHIGHLIGHT", LangProperty::ColorHighlight, ValueKind::Colour},
    {"COLORHIGHLIGHTTEXT", LangProperty::ColorHighlightText, ValueKind::Colour},
});

// A decimal integer with an optional sign that fits 32 bits.
std::optional<qint32> ParseDecimal(const QString& text) {
    bool ok = false;
    // ok is false for an empty text or one with anything but a base-10 integer, so "12px" fails
    // here. The range check then makes "3000000000" a fault rather than a wrapped value.
    const qlonglong v = text.toLongLong(&ok, 10);
    // toLongLong also takes blanks around the number; a trimmed entry has none inside, but the
    // value must be the number alone.
    if (!ok || text.trimmed() != text || v < std::numeric_limits<qint32>::min() ||
        v > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(v);
}

// "$" followed by hexadecimal digits, read by the protocol's hexadecimal routine.
std::optional<qint32> ParseDollarHex(const QString& text) {
    // Drops the "$". Only ASCII characters reach the Latin-1 conversion, so it cannot change a
    // character. "$" alone leaves no digits, which HexToInt takes as 0.
    const QString digits = text.mid(1);
    for (const QChar c : digits)
        if (c.unicode() > 0x7F)
            return std::nullopt;
    qint32 v = 0;
    if (!YnqUtils::HexToInt(digits.toLatin1(), v))
        return std::nullopt;
    return v;
}

LangLineFault ReadValue(ValueKind kind, const QString& value, qint32& out) {
    if (kind == ValueKind::Boolean) {
        // The value is already upper-cased by ParseLangParam, so "true" and "False" match as well.
        if (value == QLatin1String("1") || value == QLatin1String("TRUE"))
            out = 1;
        else if (value == QLatin1String("0") || value == QLatin1String("FALSE"))
            out = 0;
        else
            return LangLineFault::NotABoolean;
        return LangLineFault::None;
    }
    const bool hex = value.startsWith(QLatin1Char('$'));
    const std::optional<qint32> number = hex ? ParseDollarHex(value) : ParseDecimal(value);
    if (!number)
        return LangLineFault::NotANumber;
    // A "$" colour covers the whole 32-bit range; everything else must not be negative.
    if (*number < 0 && !(kind == ValueKind::Colour && hex))
        return LangLineFault::Negative;
    // 4096 is accepted, and 4097 is TooLarge.
    if (kind == ValueKind::Geometry && *number > kMaxLangGeometry)
        return LangLineFault::TooLarge;
    out = *number;
    return LangLineFault::None;
}

} // namespace

LangParam ParseLangParam(const QString& entry) {
    LangParam p;
    p.entry = entry;
    const qsizetype dot = entry.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        p.fault = LangLineFault::NoDot;
        return p;
    }
    p.component = entry.left(dot);
    if (p.component.isEmpty()) {
        p.fault = LangLineFault::EmptyComponent;
        return p;
    }
    p.self = p.component.compare(QLatin1String("SELF"), Qt::CaseInsensitive) == 0;

    const QString rest = entry.mid(dot + 1);
    const qsizetype eq = rest.indexOf(QLatin1Char('='));
    // Without an "=" the property is empty, so the line is EmptyProperty even when the rest names
    // a property.
    const QString property = eq < 0 ? QString() : rest.left(eq).toUpper();
    const QString value = (eq < 0 ? rest : rest.mid(eq + 1)).toUpper();
    if (property.isEmpty()) {
        p.fault = LangLineFault::EmptyProperty;
        return p;
    }
    const PropertyRow* row = nullptr;
    // There is no break; the names in kProperties are unique, so at most one row matches.
    for (const PropertyRow& r : kProperties)
        if (property == QLatin1String(r.name))
            row = &r;
    if (!row) {
        p.fault = LangLineFault::UnknownProperty;
        return p;
    }
    p.property = row->property;
    // The property is set before the value is checked, so a value fault is still reported against
    // its property.
    p.fault = ReadValue(row->kind, value, p.value);
    return p;
}

std::vector<LangParam> ReadLangParams(const core::IniDocument& doc, const QString& formName) {
    std::vector<LangParam> params;
    // Every line, repeated keys included: a later line for the same component and property
    // wins when they are applied in order.
    for (const auto& [key, value] : doc.SectionEntries(formName))
        params.push_back(ParseLangParam(key + QLatin1Char('=') + value));
    return params;
}

} // namespace lang
