// The autostart entry holds any executable path without gaining lines: the Exec value, read
// back by the desktop-entry rules (string escapes, then the quoted argument), is the path.
#include "platform/desktop/Autostart.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Undoes the escapes of a desktop-entry string value: \s \n \t \r \\.
QString UnescapeString(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const QChar next = value[++i];
        if (next == u's')
            out += u' ';
        else if (next == u'n')
            out += u'\n';
        else if (next == u't')
            out += u'\t';
        else if (next == u'r')
            out += u'\r';
        else if (next == u'\\')
            out += u'\\';
        else
            ADD_FAILURE() << "unknown escape \\" << QString(next).toStdString();
    }
    return out;
}

// Splits an Exec value (already unescaped as a string) into its arguments: double-quoted
// arguments with \" \` \$ \\ inside, plain words outside, %% for a literal %.
QStringList ExecArguments(const QString& exec) {
    QStringList args;
    QString current;
    bool inArg = false, quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            // A backslash escapes the next character; "%%" is a literal "%".
            const bool escaped = (c == u'\\' && i + 1 < exec.size()) ||
                                 (c == u'%' && i + 1 < exec.size() && exec[i + 1] == u'%');
            if (escaped) {
                current += exec[++i];
            } else if (c == u'"') {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == u' ') {
            if (inArg)
                args << current;
            current.clear();
            inArg = false;
        } else if (c == u'"') {
            quoted = inArg = true;
        } else {
            current += c;
            inArg = true;
        }
    }
    EXPECT_FALSE(quoted) << exec.toStdString();
    if (inArg)
        args << current;
    return args;
}

class AutostartTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }
    QTemporaryDir home;
    platform::Autostart autostart{home.path()};
};

TEST_P(AutostartTest, EntryHasOneExecLineThatGivesThePathBack) {
    const QString path = QString::fromUtf8(GetParam());
    ASSERT_TRUE(autostart.SetAutoRun("noxQuivraCPL", true, path))
        << autostart.lastError().toStdString();
    QFile file(autostart.EntryPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.filter(QRegularExpression("^\\[")), QStringList{"[Desktop Entry]"});
    const QStringList exec = lines.filter(QRegularExpression("^Exec="));
    ASSERT_EQ(exec.size(), 1) << lines.join('|').toStdString();
    for (const QString& line : lines) // nothing outside the printable range is written raw
        for (QChar c : line)
            EXPECT_GE(c.unicode(), 0x20) << line.toStdString();
    EXPECT_EQ(ExecArguments(UnescapeString(exec[0].mid(5))), (QStringList{path, "-TRAY"}));
}

INSTANTIATE_TEST_SUITE_P(Paths, AutostartTest,
                         ::testing::Values("/opt/quivra/quivra-cc", "/home/a b/quivra \"cc\"",
                                           "/x/$HOME/`id`/back\\slash/100%",
                                           "/tmp/a\nExec=/bin/evil\n[Desktop Entry]\nType=x",
                                           "/tmp/cr\rand\ttab", "/tmp/Квивра/программа"));

TEST(AutostartRefusal, OtherControlCharactersAreRefused) {
    QTemporaryDir home;
    platform::Autostart autostart{home.path()};
    for (const char* path : {"/tmp/bell\a", "/tmp/esc\x1b[0m", "/tmp/del\x7f"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(autostart.SetAutoRun("noxQuivraCPL", true, QString::fromUtf8(path)));
        EXPECT_TRUE(autostart.lastError().contains("control character"))
            << autostart.lastError().toStdString();
        EXPECT_FALSE(autostart.IsAutoRun("noxQuivraCPL"));
    }
}

} // namespace
