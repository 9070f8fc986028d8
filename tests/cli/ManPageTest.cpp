// The manual pages name every option and command the programs' own help lists, so a new command
// cannot ship undocumented.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <ostream>

namespace {

QString Help(const char* program, const QStringList& args) {
    QProcess p;
    p.start(QString::fromLatin1(program), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << program;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The words a manual page sets in bold or italics (the .B, .BR, .BI, .RB, .IR and .I lines),
// with the escaped hyphens as plain ones.
QSet<QString> MarkedWords(const QString& page) {
    QFile f(QStringLiteral(QCC_MAN_DIR "/") + page);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << page.toStdString();
    const QString text = QString::fromUtf8(f.readAll()).replace(QStringLiteral("\\-"), "-");
    static const QRegularExpression marked(QStringLiteral("^\\.(?:B|BR|BI|RB|IR|I) (.*)$"),
                                           QRegularExpression::MultilineOption);
    static const QRegularExpression word(QStringLiteral("-*[A-Za-z0-9][A-Za-z0-9-]*"));
    QSet<QString> words;
    for (const QRegularExpressionMatch& line : marked.globalMatch(text))
        for (const QRegularExpressionMatch& w : word.globalMatch(line.captured(1)))
            words.insert(w.captured());
    return words;
}

// The first word of each indented line of the help: the options and commands it explains.
QStringList ListedNames(const QString& help) {
    static const QRegularExpression listed(QStringLiteral("^  (-*[a-z][a-z-]*)"),
                                           QRegularExpression::MultilineOption);
    QStringList names;
    for (const QRegularExpressionMatch& m : listed.globalMatch(help))
        names << m.captured(1);
    return names;
}

struct PageCase {
    const char* name;
    const char* program;
    QStringList helpArgs;
    QStringList alsoNamed; // options that the help names only in its usage lines
};

void PrintTo(const PageCase& c, std::ostream* os) {
    *os << c.name;
}

class ManPageTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(ManPageTest, NamesEverythingTheHelpLists) {
    const PageCase& c = GetParam();
    const QString help = Help(c.program, c.helpArgs);
    const QStringList names = ListedNames(help) + c.alsoNamed;
    ASSERT_GE(names.size(), 5) << "the help's list was not found:\n" << help.toStdString();
    const QSet<QString> documented = MarkedWords(QString::fromLatin1(c.name) + ".1.in");
    for (const QString& name : names)
        EXPECT_TRUE(documented.contains(name)) << name.toStdString() << " is missing";
}

INSTANTIATE_TEST_SUITE_P(Programs, ManPageTest,
                         ::testing::Values(PageCase{"quivractl", QCC_QUIVRACTL, {"help"}, {}},
                                           PageCase{"quivra-cc",
                                                    QCC_GUI,
                                                    {"--help"},
                                                    {"--command", "--simulate", "--sim-state",
                                                     "DEBUG"}}),
                         [](const ::testing::TestParamInfo<PageCase>& param) {
                             return QString::fromLatin1(param.param.name).remove('-').toStdString();
                         });

} // namespace
