#pragma once
// What a terminal would obey, or would show in another order, in the programs' output.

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

// True when `text` holds a character that reorders or breaks what a terminal shows after it: the
// bidirectional marks, embeddings, overrides and isolates, the line and paragraph separators.
inline bool HasReordering(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x2028 && u <= 0x202E) ||
            (u >= 0x2066 && u <= 0x2069))
            return true;
    }
    return false;
}

} // namespace clitest
