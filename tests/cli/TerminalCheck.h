#pragma once
// What a terminal would obey in quivractl's plain output.

#include <QString>

namespace clitest {

// True when `text` holds a C0 control other than the line break and the tab quivractl separates
// columns with, DEL, or a C1 control.
inline bool HasControl(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\n' && u != u'\t') || (u >= 0x7F && u <= 0x9F))
            return true;
    }
    return false;
}

} // namespace clitest
