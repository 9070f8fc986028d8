// The language: locale to language code, the choice of language folder and file with its
// fallbacks, message lookup, the encodings of language files, the property-line reader and the
// shipped English file.
#include "lang/Language.h"
#include "core/IniDocument.h"
#include "lang/LangParams.h"
#include "lang/LanguageCodes.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

using lang::LangLineFault;
using lang::LangProperty;

namespace {

// ---- Locale to language code ---------------------------------------------------------------

struct CodeCase {
    // A locale name as QLocale reads it, and the code expected for it.
    const char* locale;
    const char* code;
};

class LanguageCodeTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(LanguageCodeTest, MapsLocale) {
    const CodeCase& c = GetParam();
    EXPECT_EQ(lang::WindowsLanguageCode(QLocale(QString::fromLatin1(c.locale))),
              QString::fromLatin1(c.code))
        << c.locale;
}

// The region changes the code only for some languages: en_GB and de_AT get their own codes, while
// en_IN, de_BE and ru_UA share their language's main code. "C" and "POSIX" count as English, and a
// script alone (zh_Hant) is enough to give CHT.
INSTANTIATE_TEST_SUITE_P(
    Table, LanguageCodeTest,
    ::testing::Values(CodeCase{"C", "ENU"}, CodeCase{"POSIX", "ENU"}, CodeCase{"ru_RU", "RUS"},
                      CodeCase{"ru_UA", "RUS"}, CodeCase{"en_US", "ENU"}, CodeCase{"en_GB", "ENG"},
                      CodeCase{"en_IN", "ENU"}, CodeCase{"de_DE", "DEU"}, CodeCase{"de_AT", "DEA"},
                      CodeCase{"de_BE", "DEU"}, CodeCase{"fr_FR", "FRA"}, CodeCase{"fr_CA", "FRC"},
                      CodeCase{"es_ES", "ESN"}, CodeCase{"es_MX", "ESM"}, CodeCase{"it_IT", "ITA"},
                      CodeCase{"pl_PL", "PLK"}, CodeCase{"pt_BR", "PTB"}, CodeCase{"pt_PT", "PTG"},
                      CodeCase{"uk_UA", "UKR"}, CodeCase{"cs_CZ", "CSY"}, CodeCase{"nl_NL", "NLD"},
                      CodeCase{"sv_SE", "SVE"}, CodeCase{"fi_FI", "FIN"}, CodeCase{"tr_TR", "TRK"},
                      CodeCase{"ja_JP", "JPN"}, CodeCase{"ko_KR", "KOR"}, CodeCase{"zh_CN", "CHS"},
                      CodeCase{"zh_TW", "CHT"}, CodeCase{"zh_Hant", "CHT"},
                      CodeCase{"zh_HK", "ZHH"},
                      // A language without a row gives the English code.
                      CodeCase{"sw_KE", "ENU"}));

// ---- Language folder and file ----------------------------------------------------------------

// A pictures folder with the language files a case asks for, each with its code in [<code>].
class LanguageFolderTest : public ::testing::Test {
protected:
    // Every helper writes under dir_, so a failed temporary folder must stop the test before any
    // file is written.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // The path ends in "/", so a code can be appended directly. This matches the form LangFolder
    // returns, code plus "/".
    QString Images() const { return dir_.path() + QLatin1String("/Images/"); }

    // Writes the given bytes unchanged to Images/<code>/Lang.Msg, so a test fully controls the
    // file's encoding and size.
    void WriteFile(const QString& code, const QByteArray& bytes) {
        ASSERT_TRUE(QDir().mkpath(Images() + code));
        QFile f(Images() + code + QLatin1String("/Lang.Msg"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // The mslVersion text names the file it came from, which shows which folder's file was
    // actually read.
    void WriteLang(const QString& code) {
        WriteFile(code, "[" + code.toLatin1() + "]\nmslVersion=from " + code.toLatin1() + "\n");
    }

    // A fresh TLanguage for each choice, so nothing carries over between calls.
    TLanguage Choose(const char* locale) {
        TLanguage language;
        language.SetLanguage(Images(), QLocale(QString::fromLatin1(locale)));
        return language;
    }

    QTemporaryDir dir_;
};

// Russian is the built-in language: without its own file it keeps RUS and the default texts, and
// never takes the English file. Every other locale tries its own code first, then ENU. When
// neither file exists the code is still ENU. A file for an unrelated language, such as RUS for
// de_DE, is never used.
TEST_F(LanguageFolderTest, FallbackRules) {
    struct Case {
        const char* locale;
        QStringList files;   // language folders that hold a Lang.Msg
        const char* langExt; // the code chosen
        const char* version; // MsgLang("mslVersion", "Версия")
    };
    const Case cases[] = {
        // A Russian system without a file keeps RUS and the built-in texts, even with ENU there.
        {"ru_RU", {}, "RUS", "Версия"},
        {"ru_RU", {"ENU"}, "RUS", "Версия"},
        {"ru_RU", {"RUS", "ENU"}, "RUS", "from RUS"},
        // Any other language without its file falls back to the English one.
        {"de_DE", {"DEU", "ENU"}, "DEU", "from DEU"},
        {"de_DE", {"ENU"}, "ENU", "from ENU"},
        {"de_DE", {"RUS"}, "ENU", "Версия"},
        {"de_DE", {}, "ENU", "Версия"},
        {"en_GB", {"ENU"}, "ENU", "from ENU"},
        {"en_GB", {"ENG", "ENU"}, "ENG", "from ENG"},
        {"C", {"ENU"}, "ENU", "from ENU"},
    };
    // Swapping in a fresh temporary folder gives each case an empty Images tree. The previous
    // folder, now held by `fresh`, is removed when `fresh` goes out of scope at the end of the
    // iteration.
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 with %2").arg(c.locale, c.files.join(',')).toStdString());
        QTemporaryDir fresh;
        dir_.swap(fresh);
        for (const QString& code : c.files)
            WriteLang(code);
        const TLanguage language = Choose(c.locale);
        EXPECT_EQ(language.LangExt, QString::fromLatin1(c.langExt));
        // LangIni is set exactly when a file was read. In the table, that is the case whose
        // version text starts with "from".
        EXPECT_EQ(language.LangIni != nullptr, QString::fromUtf8(c.version).startsWith("from"));
        EXPECT_EQ(language.MsgLang("mslVersion", QStringLiteral("Версия")),
                  QString::fromUtf8(c.version));
        // Pictures are looked for in the chosen folder, with or without a file.
        EXPECT_EQ(language.LangFolder(), Images() + QString::fromLatin1(c.langExt) + '/');
        // A missing file is an expected fallback, not an error, so LoadError stays empty.
        EXPECT_TRUE(language.LoadError.isEmpty());
    }
}

// One byte over core::kMaxIniFileBytes is enough for the file to be refused. The choice then
// continues as if the file were absent, and LoadError keeps the refused code so the reason can be
// reported.
TEST_F(LanguageFolderTest, UnreadableFileCountsAsAbsentAndSaysWhy) {
    // A "Lang.Msg" far too large to be a language file: refused, then the English file is used.
    WriteFile("DEU", QByteArray(core::kMaxIniFileBytes + 1, 'x'));
    WriteLang("ENU");
    const TLanguage language = Choose("de_DE");
    EXPECT_EQ(language.LangExt, "ENU");
    EXPECT_EQ(language.MsgLang("mslVersion", "?"), "from ENU");
    EXPECT_TRUE(language.LoadError.contains("DEU")) << language.LoadError.toStdString();

    // A folder named like the file is no file.
    QTemporaryDir fresh;
    dir_.swap(fresh);
    // A directory at the file's path is not read as a file. Russian keeps its code and the
    // built-in texts, exactly as if nothing were there.
    ASSERT_TRUE(QDir().mkpath(Images() + "RUS/Lang.Msg"));
    const TLanguage russian = Choose("ru_RU");
    EXPECT_EQ(russian.LangExt, "RUS");
    EXPECT_EQ(russian.LangIni, nullptr);
}

// A second SetLanguage must drop the first file. Otherwise the Russian choice below would still
// answer from the German file.
TEST_F(LanguageFolderTest, ChoosingAgainForgetsTheFirstFile) {
    WriteLang("DEU");
    TLanguage language;
    language.SetLanguage(Images(), QLocale("de_DE"));
    ASSERT_NE(language.LangIni, nullptr);
    language.SetLanguage(Images(), QLocale("ru_RU"));
    EXPECT_EQ(language.LangExt, "RUS");
    EXPECT_EQ(language.LangIni, nullptr);
    EXPECT_EQ(language.MsgLang("mslVersion", "Версия"), "Версия");
}

// Lookups ignore the key's case and trim spaces around the value. Surrounding quotes are stripped
// while the spaces inside them are kept. Only the first "=" splits the line. Section [enu] serves
// code ENU, and keys from other sections are never seen.
TEST_F(LanguageFolderTest, MsgLangReadsTheLanguageSection) {
    WriteFile("ENU", "[enu]\n"
                     "mslVersion = Version \n"
                     "mslCopyRight=\n"
                     "mslpfRenameProfile=Rename=now\n"
                     "mslQuoted=\"Rename \"\n"
                     "mslQuotedEmpty=''\n"
                     "[RUS]\n"
                     "mslProfileName=wrong section\n");
    const TLanguage language = Choose("en_US");
    EXPECT_EQ(language.MsgLang("MSLVERSION", "Версия"), "Version");
    // A key present with an empty value gives the empty text, not the default.
    EXPECT_EQ(language.MsgLang("mslCopyRight", "default"), "");
    EXPECT_EQ(language.MsgLang("mslQuoted", "default"), "Rename ");
    EXPECT_EQ(language.MsgLang("mslQuotedEmpty", "default"), "");
    EXPECT_EQ(language.MsgLang("mslpfRenameProfile", "default"), "Rename=now");
    EXPECT_EQ(language.MsgLang("mslProfileName", "default"), "default");
    EXPECT_EQ(language.MsgLang("mslMissing", "default"), "default");

    // A default-constructed language has no file, so every lookup returns its default.
    const TLanguage none;
    EXPECT_EQ(none.MsgLang("mslVersion", "Версия"), "Версия");
}

// Four files, each in its own encoding: windows-1251 without a BOM, UTF-16LE with a BOM and CRLF
// line ends, UTF-8 without a BOM, and UTF-16BE with a BOM. Each locale picks its own folder, and
// the text must come back unchanged.
TEST_F(LanguageFolderTest, ReadsTheFileInTheEncodingItsBytesSay) {
    const QString ukrainian = QStringLiteral("Версія програми");
    const QString japanese = QStringLiteral("バージョン");

    QStringEncoder cp1251("windows-1251");
    const QByteArray ansi = cp1251.encode(QStringLiteral("[UKR]\nmslVersion=") + ukrainian + '\n');
    // Makes sure the Ukrainian text can be represented in windows-1251; otherwise the file itself
    // would be wrong and the check would mean nothing.
    ASSERT_FALSE(cp1251.hasError());
    WriteFile("UKR", ansi);

    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    WriteFile("JPN", utf16.encode(QStringLiteral("[JPN]\r\nmslVersion=") + japanese + "\r\n"));

    WriteFile("PLK", QStringLiteral("[PLK]\nmslVersion=Wersja ąę\n").toUtf8());

    const QString chinese = QStringLiteral("版本");
    QStringEncoder utf16be(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
    WriteFile("CHS", utf16be.encode(QStringLiteral("[CHS]\r\nmslVersion=") + chinese + "\r\n"));

    EXPECT_EQ(Choose("uk_UA").MsgLang("mslVersion", "?"), ukrainian);
    EXPECT_EQ(Choose("ja_JP").MsgLang("mslVersion", "?"), japanese);
    EXPECT_EQ(Choose("pl_PL").MsgLang("mslVersion", "?"), QStringLiteral("Wersja ąę"));
    EXPECT_EQ(Choose("zh_CN").MsgLang("mslVersion", "?"), chinese);
}

// ---- Property lines --------------------------------------------------------------------------

struct LineCase {
    // `property` and `value` are compared only when the line is accepted, so rows for refused
    // lines leave them at their defaults.
    const char* entry;
    LangLineFault fault;
    LangProperty property = LangProperty::Visible; // checked when the line is accepted
    qint32 value = 0;
};

class LangParamLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LangParamLineTest, Parses) {
    const LineCase& c = GetParam();
    // The whole line is kept verbatim in `entry`, even when the line is refused.
    const lang::LangParam p = lang::ParseLangParam(QString::fromUtf8(c.entry));
    EXPECT_EQ(p.entry, QString::fromUtf8(c.entry));
    EXPECT_EQ(p.fault, c.fault);
    // On a fault the parsed property and value are not checked at all.
    if (c.fault == LangLineFault::None) {
        EXPECT_EQ(p.property, c.property);
        EXPECT_EQ(p.value, c.value);
    }
}

using F = LangLineFault;
using P = LangProperty;

// Worked values: "$1a" is 26, and "$" alone is 0. "$FFFFFFFF" reads as the signed value -1, so it
// is Negative for a position but accepted as a colour. "$123456789" keeps only its low 32 bits.
// Decimal 99999999999 does not fit and counts as NotANumber, while "$7FFFFFFF" fits but is
// TooLarge. The limit of 4096 is inclusive. "WIDTH=1.5" finds its dot in the value, with no "="
// after it, so the property is empty. In "a.b.LEFT=5" the property is "b.LEFT".
INSTANTIATE_TEST_SUITE_P(
    Table, LangParamLineTest,
    ::testing::Values(
        // VISIBLE takes 0/1/FALSE/TRUE in any case, nothing else.
        LineCase{"JvTransparentButton2.VISIBLE=1", F::None, P::Visible, 1},
        LineCase{"JvTransparentButton2.VISIBLE=yes", F::NotABoolean},
        LineCase{"x.visible=true", F::None, P::Visible, 1},
        LineCase{"x.Visible=False", F::None, P::Visible, 0},
        LineCase{"x.VISIBLE=0", F::None, P::Visible, 0}, LineCase{"x.VISIBLE=2", F::NotABoolean},
        LineCase{"x.VISIBLE=", F::NotABoolean},
        // Positions and sizes: decimal or "$" hexadecimal, never negative.
        LineCase{"JvLabel1.LEFT=12", F::None, P::Left, 12},
        LineCase{"JvLabel1.top=$1a", F::None, P::Top, 26},
        LineCase{"JvLabel1.WIDTH=0", F::None, P::Width, 0},
        LineCase{"JvLabel1.HEIGHT=$", F::None, P::Height, 0},
        LineCase{"JvLabel1.LEFT=+5", F::None, P::Left, 5},
        LineCase{"JvLabel1.LEFT=-5", F::Negative}, LineCase{"JvLabel1.LEFT=$FFFFFFFF", F::Negative},
        LineCase{"JvLabel1.LEFT=abc", F::NotANumber}, LineCase{"JvLabel1.LEFT=", F::NotANumber},
        LineCase{"JvLabel1.LEFT=1.5", F::NotANumber},
        LineCase{"JvLabel1.LEFT=12abc", F::NotANumber},
        LineCase{"JvLabel1.LEFT=$1G", F::NotANumber},
        LineCase{"JvLabel1.LEFT=99999999999", F::NotANumber},
        // ... and no larger than a screen can show: SELF.WIDTH=32000 would make a window of
        // 32000 x 32000 pixels (4 GB).
        LineCase{"SELF.WIDTH=4096", F::None, P::Width, 4096},
        LineCase{"SELF.HEIGHT=$1000", F::None, P::Height, 4096},
        LineCase{"JvLabel1.LEFT=4096", F::None, P::Left, 4096},
        LineCase{"JvLabel1.TOP=4096", F::None, P::Top, 4096},
        LineCase{"SELF.WIDTH=32000", F::TooLarge}, LineCase{"SELF.HEIGHT=32000", F::TooLarge},
        LineCase{"SELF.WIDTH=4097", F::TooLarge}, LineCase{"SELF.HEIGHT=$1001", F::TooLarge},
        LineCase{"JvLabel1.LEFT=4097", F::TooLarge}, LineCase{"JvLabel1.TOP=4097", F::TooLarge},
        LineCase{"JvLabel1.TOP=$7FFFFFFF", F::TooLarge},
        // Colours $00BBGGRR: "$" hex (any 32-bit value, "$" alone is black) or decimal >= 0.
        LineCase{"JvLabel1.COLOR=255", F::None, P::Color, 255},
        LineCase{"JvLabel1.COLOR=$", F::None, P::Color, 0},
        LineCase{"JvLabel1.COLOR=$ZZ", F::NotANumber},
        LineCase{"JvLabel1.COLOR=$ff00", F::None, P::Color, 0xFF00},
        LineCase{"JvLabel1.COLOR=$FFFFFFFF", F::None, P::Color, -1},
        LineCase{"JvLabel1.COLOR=$123456789", F::None, P::Color, 0x23456789},
        LineCase{"JvLabel1.COLOR=-1", F::Negative}, LineCase{"JvLabel1.COLOR=red", F::NotANumber},
        LineCase{"JvLabel1.COLOR=$ÿ", F::NotANumber},
        LineCase{"SELF.BRUSHHICOLOR=$FF0000", F::None, P::BrushHiColor, 0xFF0000},
        LineCase{"self.FontHiColor=$ff", F::None, P::FontHiColor, 0xFF},
        LineCase{"e.FONTCOLOR=1", F::None, P::FontColor, 1},
        LineCase{"e.DISABLEDTEXTCOLOR=2", F::None, P::DisabledTextColor, 2},
        LineCase{"g.DATACOLOR=3", F::None, P::DataColor, 3},
        LineCase{"g.FIXEDCOLOR=4", F::None, P::FixedColor, 4},
        LineCase{"g.HIGHLIGHTCOLOR=5", F::None, P::HighlightColor, 5},
        LineCase{"g.SHADOWCOLOR=6", F::None, P::ShadowColor, 6},
        LineCase{"g.TITLECOLOR=7", F::None, P::TitleColor, 7},
        LineCase{"g.COLORHIGHLIGHT=8", F::None, P::ColorHighlight, 8},
        LineCase{"g.COLORHIGHLIGHTTEXT=9", F::None, P::ColorHighlightText, 9},
        // The split: first ".", then the first "=" after it.
        LineCase{"WIDTH=100", F::NoDot}, LineCase{".LEFT=5", F::EmptyComponent},
        LineCase{"JvLabel1.=5", F::EmptyProperty}, LineCase{"WIDTH=1.5", F::EmptyProperty},
        LineCase{"JvLabel1.FOO=5", F::UnknownProperty},
        LineCase{"a.b.LEFT=5", F::UnknownProperty}));

TEST(LangParamSplitTest, NamesTheComponentAndSelf) {
    // The component keeps the case it was written in.
    const lang::LangParam p = lang::ParseLangParam("jvLabel1.left=5");
    EXPECT_EQ(p.component, "jvLabel1");
    EXPECT_FALSE(p.self);
    // "SELF" is matched in any case, but only as the whole component, so "SELFISH" is an ordinary
    // component.
    for (const char* self : {"SELF", "self", "Self", "sElF"}) {
        SCOPED_TRACE(self);
        const lang::LangParam s = lang::ParseLangParam(QString::fromLatin1(self) + ".TOP=1");
        EXPECT_TRUE(s.self);
        EXPECT_TRUE(s.Ok());
    }
    EXPECT_FALSE(lang::ParseLangParam("SELFISH.TOP=1").self);
}

// The section name is matched regardless of case. Every line in it is returned in file order,
// refused ones included. The comment line is skipped, which leaves 6 of the 7 lines. A repeated
// key is neither merged nor dropped.
TEST(LangParamSectionTest, ReadsTheFormSectionInFileOrder) {
    core::IniDocument doc;
    doc.LoadFromBytes("[ENU]\nmslVersion=Version\n"
                      "[FMNOXABOUT]\n"
                      "JvLabel1.LEFT=-5\n"
                      "; a comment\n"
                      "JvLabel1.TOP=7\n"
                      "WIDTH=100\n"
                      "JvLabel2.VISIBLE=0\n"
                      "JvLabel1.TOP=9\n"
                      "JvLabel2.VISIBLE=\"1\"\n"
                      "[fmnoxCreateFile]\n"
                      "JvEditName.COLOR=255\n");
    const std::vector<lang::LangParam> params = lang::ReadLangParams(doc, "fmnoxAbout");
    ASSERT_EQ(params.size(), 6u);
    EXPECT_EQ(params[0].fault, F::Negative);
    EXPECT_EQ(params[1].entry, "JvLabel1.TOP=7");
    EXPECT_EQ(params[1].value, 7);
    EXPECT_EQ(params[2].fault, F::NoDot);
    EXPECT_EQ(params[3].component, "JvLabel2");
    EXPECT_EQ(params[4].value, 9) << "a repeated line is read as written, so the later one wins";
    // The value's quotes go as in every read of the file.
    EXPECT_TRUE(params[5].Ok());
    // Quote stripping changes the stored entry as well as the value.
    EXPECT_EQ(params[5].entry, "JvLabel2.VISIBLE=1");
    EXPECT_EQ(params[5].value, 1);
    // A section that is absent gives an empty list.
    EXPECT_TRUE(lang::ReadLangParams(doc, "fmnoxSaveQuery2b").empty());

    TLanguage language;
    // With no language file, LangParams returns nothing for any form.
    EXPECT_TRUE(language.LangParams("fmnoxAbout").empty()); // no language file
    language.LangIni = std::make_unique<core::IniDocument>(doc);
    // Once LangIni holds a copy of the document, the form is found by name in any case.
    EXPECT_EQ(language.LangParams("FMNOXCREATEFILE").size(), 1u);
    EXPECT_TRUE(language.LangParams("").empty());
}

// ---- The shipped English file ------------------------------------------------------------------

TEST(ShippedLanguageTest, EnglishFileHasEveryMessageKey) {
    // The shipped file's folder comes from a compile-time macro, so this test reads the real file
    // and not a copy.
    const QString path = QStringLiteral(QCC_LANG_DATA "/ENU/Lang.Msg");
    QFile raw(path);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray bytes = raw.readAll();
    // Decoding the raw bytes as UTF-8 produces no replacement character, so the file holds valid
    // UTF-8. The next check confirms the reader detects the same encoding.
    EXPECT_FALSE(QString::fromUtf8(bytes).contains(QChar::ReplacementCharacter)); // UTF-8

    core::IniDocument doc;
    ASSERT_TRUE(doc.LoadFile(path));
    EXPECT_EQ(doc.FileEncoding(), core::IniDocument::Encoding::Utf8);
    const char* keys[] = {
        "mslSaveProfileMsg",  "mslProfileName",     "mslConfProfileDelete", "mslpfCreateNewProfile",
        "mslpfDeleteProfile", "mslpfRenameProfile", "mslpfActivateProfile", "mslpfResettoDefault",
        "mslpfAutopower",     "mslpfAssignApp",     "mslpfDeleteApp",       "mslpflbActivate",
        "mslpflbProfilename", "mslpflbApplication", "mslpflbAutoActivate",  "mslVersion",
        "mslCopyRight",
    };
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        const QString text = doc.ReadString("ENU", QString::fromLatin1(key), {});
        EXPECT_FALSE(text.isEmpty());
        // English text: no Cyrillic left over from the built-in defaults.
        for (const QChar c : text)
            EXPECT_FALSE(c.script() == QChar::Script_Cyrillic) << text.toStdString();
    }
    // Every key listed must be present and non-empty, and the ENU section must hold exactly as
    // many keys as the list, so any extra key also fails the test.
    EXPECT_EQ(doc.SectionKeys("ENU").size(), qsizetype(std::size(keys)));
}

} // namespace
