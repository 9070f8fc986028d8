#include "core/TerminalText.h"

namespace core {

namespace {

bool ReordersOrBreaks(char16_t c) {
    return c == u'\u061C' || c == u'\u200E' || c == u'\u200F' || c == u'\u2028' || c == u'\u2029' ||
           (c >= u'\u202A' && c <= u'\u202E') || (c >= u'\u2066' && c <= u'\u2069');
}

bool DelOrC1(char16_t c) {
    return c >= 0x7F && c <= 0x9F;
}

QString Escape(char16_t c, const char* prefix, int digits) {
    return QLatin1String(prefix) +
           QStringLiteral("%1").arg(unsigned(c), digits, 16, QLatin1Char('0'));
}

} // namespace

QString TerminalText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x20 || DelOrC1(c)) {
            out += Escape(c, "\\x", 2);
        } else if (ReordersOrBreaks(c)) {
            out += Escape(c, "\\u", 4);
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
                   QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            // A valid pair is copied whole and `i` steps past its low half. A half standing alone
            // falls through to the replacement branch.
            out += text.at(i);
            out += text.at(++i);
        } else if (QChar::isSurrogate(c)) {
            out += QChar(QChar::ReplacementCharacter);
        } else {
            out += QChar(c);
        }
    }
    return out;
}

QString TerminalJson(const QString& json) {
    QString out;
    out.reserve(json.size());
    for (const QChar ch : json) {
        const char16_t c = ch.unicode();
        // C0 controls pass through unchanged, so tab, line feed and carriage return stay as JSON
        // whitespace.
        if (DelOrC1(c) || ReordersOrBreaks(c))
            out += Escape(c, "\\u", 4);
        else
            out += ch;
    }
    return out;
}

} // namespace core
