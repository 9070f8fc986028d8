// Text that reaches a terminal: control characters written out, everything else as it is.
#include "core/TerminalText.h"

#include <QJsonDocument>
#include <QJsonObject>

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
        {"direction marks", QStringLiteral("a\u200Eb\u200Fc\u061Cd"),
         QStringLiteral("a\\u200eb\\u200fc\\u061cd")},
        {"lone surrogate", QString(QChar(0xD800)) + QStringLiteral("x"), QStringLiteral("\uFFFDx")},
        {"backslash as it is", QStringLiteral("C:\\x1b"), QStringLiteral("C:\\x1b")},
        {"empty", QString(), QString()},
    };
    // The cases share one EXPECT_EQ, so SCOPED_TRACE is what names the failing case in the report.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::TerminalText(c.text), c.shown);
    }
}

// JSON keeps what a terminal would obey or reorder as \u escapes: the text stays valid JSON and
// reads back as it was.
TEST(TerminalText, JsonWritesTerminalControlsAsEscapesAndReadsBackTheSame) {
    const struct {
        const char* name;
        QString value;
        const char* escaped; // how the value stands in the JSON text
    } cases[] = {
        {"del and c1", QStringLiteral("a\u007f\u0080\u009b2J\u009f"),
         "a\\u007f\\u0080\\u009b2J\\u009f"},
        {"bidi override and isolates", QStringLiteral("exe.\u202Etxt\u2066\u2067\u2069"),
         "exe.\\u202etxt\\u2066\\u2067\\u2069"},
        {"embeddings, marks and separators", QStringLiteral("\u202A\u202C\u200E\u200F\u2028\u2029"),
         "\\u202a\\u202c\\u200e\\u200f\\u2028\\u2029"},
        {"everything else as it is", QStringLiteral("Трекер \u00e9 🎮 \u00a0"),
         "Трекер \u00e9 🎮 \u00a0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // TerminalJson is given Qt's compact serialization of a one-key object. Its result is
        // compared as a whole string, so escaping any character outside the listed ones fails the
        // test, é, emoji and the no-break space included.
        const QJsonObject object{{QStringLiteral("name"), c.value}};
        const QString json = core::TerminalJson(
            QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
        EXPECT_EQ(json, QStringLiteral("{\"name\":\"%1\"}").arg(QString::fromUtf8(c.escaped)));
        QJsonParseError error{};
        const QJsonDocument back = QJsonDocument::fromJson(json.toUtf8(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        EXPECT_EQ(back.object(), object);
    }
}

} // namespace
