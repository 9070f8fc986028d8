// Text that reaches a terminal: control characters written out, everything else as it is.
#include "core/TerminalText.h"

#include <gtest/gtest.h>

namespace {

TEST(TerminalText, ControlCharactersAreWrittenOutAndTheRestKept) {
    const struct {
        const char* name;
        QString text;
        QString shown;
    } cases[] = {
        {"plain", QStringLiteral("Quivra Tracker [Ver: 01.02]"),
         QStringLiteral("Quivra Tracker [Ver: 01.02]")},
        {"cyrillic and emoji", QStringLiteral("Трекер 🎮"), QStringLiteral("Трекер 🎮")},
        {"title and clear", QStringLiteral("a\x1b]0;x\x07\x1b[2Jb"),
         QStringLiteral("a\\x1b]0;x\\x07\\x1b[2Jb")},
        {"line breaks and tab", QStringLiteral("a\r\nb\tc"), QStringLiteral("a\\x0d\\x0ab\\x09c")},
        {"nul and del", QString(QChar(0)) + QStringLiteral("\x7f"), QStringLiteral("\\x00\\x7f")},
        {"c1 csi", QStringLiteral("\u009b2J\u0085"), QStringLiteral("\\x9b2J\\x85")},
        {"bidi override", QStringLiteral("exe.\u202Etxt"), QStringLiteral("exe.\\u202etxt")},
        {"line separator", QStringLiteral("a\u2028b"), QStringLiteral("a\\u2028b")},
        {"lone surrogate", QString(QChar(0xD800)) + QStringLiteral("x"), QStringLiteral("\uFFFDx")},
        {"backslash as it is", QStringLiteral("C:\\x1b"), QStringLiteral("C:\\x1b")},
        {"empty", QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::TerminalText(c.text), c.shown);
    }
}

} // namespace
