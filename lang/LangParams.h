#pragma once
// Property lines of a language file: in the section named like a form, entries
// "component.property=value" that move, resize, hide, show or recolour the form's components.
// This part only reads them (Qt Core); the GUI applies them to its widgets.

#include <QString>

#include <vector>

namespace core {
class IniDocument;
}

namespace lang {

enum class LangProperty {
    Visible,
    Left,
    Top,
    Width,
    Height,
    Color,
    FontColor,
    DisabledTextColor,
    DataColor,
    FixedColor,
    HighlightColor,
    ShadowColor,
    TitleColor,
    BrushHiColor,
    FontHiColor,
    ColorHighlight, // reserved: no component kind takes it
    ColorHighlightText,
};

// Why a line does nothing.
enum class LangLineFault {
    None,
    NoDot,           // the entry has no "."
    EmptyComponent,  // nothing before the "."
    EmptyProperty,   // nothing between the "." and the "=" (or no "=" after the ".")
    UnknownProperty, // not one of LangProperty
    NotANumber,      // an integer or colour that does not parse (counts as -1)
    Negative,        // an integer below 0, or a decimal colour below 0
    TooLarge,        // a position or size beyond kMaxLangGeometry
    NotABoolean,     // VISIBLE other than 0, 1, FALSE, TRUE
};

// The largest LEFT, TOP, WIDTH and HEIGHT a line may set: a 4K screen's width and then some.
// Beyond it a component would lie off every screen, and a window that size needs gigabytes.
inline constexpr qint32 kMaxLangGeometry = 4096;

struct LangParam {
    QString entry;     // the line as read: key=value
    QString component; // the component name as written (not upper-cased)
    bool self = false; // the component is SELF (any letter case): the form itself
    LangProperty property = LangProperty::Visible;
    // VISIBLE: 1 show, 0 hide. LEFT/TOP/WIDTH/HEIGHT: the number (0 … kMaxLangGeometry). Colours:
    // the colour value $00BBGGRR (red in the low byte) as written; "$" colours may fill all 32
    // bits.
    qint32 value = 0;
    LangLineFault fault = LangLineFault::None;

    bool Ok() const { return fault == LangLineFault::None; }
};

// Reads one entry "component.property=value": the component is what stands before the first
// ".", the property what follows it up to the first "=" after it, the value the rest; property
// and value are compared in upper case. Integers are decimal or "$" followed by hexadecimal
// digits; colours the same, where a "$" colour may be negative (eight digits) and "$" alone is 0.
// A line that does nothing carries its fault; component, property and value are then only as
// far as they were read.
LangParam ParseLangParam(const QString& entry);

// The entries of the section named `formName` (any letter case) in file order, each parsed.
// Empty when the document has no such section. A key written twice gives two lines, in order.
std::vector<LangParam> ReadLangParams(const core::IniDocument& doc, const QString& formName);

} // namespace lang
