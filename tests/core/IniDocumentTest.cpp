// The INI document: lookup rules, integer parsing, what survives a load/save round trip, and
// the encodings.
#include "core/IniDocument.h"

#include "FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <random>

#include <sys/stat.h>

#include <gtest/gtest.h>

using core::IniDocument;
using core::ParseIniInteger;

namespace {

// One parser input and its expected result, where std::nullopt means ParseIniInteger must refuse
// the text rather than return a number.
struct IntCase {
    const char* text;
    std::optional<int> value;
};

// Each IntCase in the Values list below runs as its own test.
class IniIntegerTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(IniIntegerTest, Parses) {
    const IntCase& c = GetParam();
    // The input text is streamed into the failure message, so a failing case names itself.
    EXPECT_EQ(ParseIniInteger(QString::fromUtf8(c.text)), c.value) << c.text;
}

// Hex forms fill 32 bits and wrap, so "$FFFFFFFF" reads as -1. Decimal must fit an int, so
// "2147483647" passes and "2147483648" is refused. "$100000000" needs a 33rd bit and is refused
// too. A sign may come before the prefix ("-$10" gives -16, "+$10" gives 16), and surrounding
// blanks are trimmed (" 42 " gives 42).
INSTANTIATE_TEST_SUITE_P(
    Forms, IniIntegerTest,
    ::testing::Values(IntCase{"9025", 9025}, IntCase{"$2341", 0x2341}, IntCase{"0x2341", 0x2341},
                      IntCase{"0X2341", 0x2341}, IntCase{"$a7b1", 0xA7B1}, IntCase{" 42 ", 42},
                      IntCase{"-5", -5}, IntCase{"+7", 7}, IntCase{"$FFFFFFFF", -1},
                      IntCase{"-$10", -16}, IntCase{"-0x10", -16}, IntCase{"+$10", 16},
                      IntCase{"2147483647", 2147483647}, IntCase{"2147483648", std::nullopt},
                      IntCase{"$100000000", std::nullopt}, IntCase{"", std::nullopt},
                      IntCase{"$", std::nullopt}, IntCase{"0x", std::nullopt},
                      IntCase{"12abc", std::nullopt}, IntCase{"0x12G", std::nullopt},
                      IntCase{"1 2", std::nullopt}, IntCase{"abc", std::nullopt},
                      // Only hex digits follow a hex prefix: no second prefix, sign or blank.
                      IntCase{"$0x12", std::nullopt}, IntCase{"0x0x12", std::nullopt},
                      IntCase{"$ 12", std::nullopt}, IntCase{"0x+12", std::nullopt},
                      IntCase{"$-1", std::nullopt}));

// Builds a document from raw bytes in memory. LoadFromBytes's return value is not looked at, so
// tests judge only what the document then holds.
IniDocument Parse(const QByteArray& bytes) {
    IniDocument d;
    d.LoadFromBytes(bytes);
    return d;
}

TEST(IniDocumentTest, LookupIgnoresCaseAndTrimsBlanks) {
    // The blanks around "VID" and around "0x1209" must not stop the case-insensitive lookup from
    // "dest"/"vid".
    const IniDocument d = Parse("[Dest]\n  VID = 0x1209 \nName=a=b\n[source]\nvid=7\n");
    EXPECT_EQ(d.ReadInteger("dest", "vid", 0), 0x1209);
    EXPECT_EQ(d.ReadInteger("SOURCE", "VID", 0), 7);
    EXPECT_EQ(d.ReadString("Dest", "name", {}), "a=b"); // splits at the first "="
    EXPECT_EQ(d.ReadString("Dest", "missing", "def"), "def");
    EXPECT_EQ(d.ReadInteger("Nowhere", "VID", 99), 99);
    EXPECT_EQ(d.ReadInteger("Dest", "Name", 5), 5); // not a number: the default
    // The value "7" reads as true, so ReadBool takes a nonzero integer such as this one as true; a
    // missing key gives the default.
    EXPECT_TRUE(d.ReadBool("Source", "vid", false));
    EXPECT_FALSE(d.ReadBool("Source", "none", false));
}

// Besides the reads, the expected output shows what saving does. The comment and blank lines are
// gone. The second [a] is folded into [A] after its own lines. The new key z lands at the end of
// [A], after "=novalue". The new section goes at the end of the file. Every line, new ones
// included, ends in CRLF.
TEST(IniDocumentTest, OddFileLosesNoEntry) {
    // Lines before any section, a line without "=", a duplicate key, a duplicate section,
    // comments and blank lines, an empty section name, CRLF endings.
    const QByteArray odd = "orphan=1\r\n; a comment\r\n\r\n[A]\r\nx=1\r\nno equals sign\r\n"
                           "x=2\r\n[]\r\nempty=3\r\n[a]\r\ny=4\r\n=novalue\r\n";
    IniDocument d = Parse(odd);
    EXPECT_EQ(d.ReadString("A", "x", {}), "1"); // the first of duplicates
    EXPECT_EQ(d.ReadString("A", "y", {}), "4"); // the second [a] continues [A]
    // A section whose header is "[]" is reached with an empty section name.
    EXPECT_EQ(d.ReadString("", "empty", {}), "3");
    d.WriteString("A", "z", "5");
    d.WriteString("New", "k", "v");
    const QByteArray out = d.ToBytes();
    EXPECT_EQ(out, QByteArray("orphan=1\r\n[A]\r\nx=1\r\nno equals sign\r\nx=2\r\ny=4\r\n"
                              "=novalue\r\nz=5\r\n[]\r\nempty=3\r\n[New]\r\nk=v\r\n"));
    // And reading the written file gives the same document.
    EXPECT_EQ(Parse(out).ToBytes(), out);
}

TEST(IniDocumentTest, WritesInPlaceAndErases) {
    IniDocument d = Parse("[S]\na=1\nb=2\n[T]\nc=3\n");
    // The section and key match case-insensitively, and the line keeps the file's spelling "a", as
    // the expected bytes show.
    d.WriteInteger("s", "A", 10);
    d.WriteBool("T", "flag", true);
    d.DeleteKey("S", "b");
    // A deleted key's line vanishes, a bool is written as "1", and a new key goes after the last
    // line of its section.
    EXPECT_EQ(d.ToBytes(), QByteArray("[S]\na=10\n[T]\nc=3\nflag=1\n"));
    d.EraseSection("t");
    // EraseSection("t") removes [T] whatever the case. Sections() reports names as the file spells
    // them.
    EXPECT_EQ(d.Sections(), QStringList{"S"});
    EXPECT_EQ(d.SectionKeys("S"), QStringList{"a"});
    EXPECT_FALSE(d.ValueExists("S", "b"));
}

// One encoding test: a name for the test, the file's bytes, and the encoding the load must detect.
struct EncodingCase {
    const char* name;
    QByteArray bytes;
    IniDocument::Encoding encoding;
};

class IniEncodingTest : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(IniEncodingTest, DetectsAndKeepsTheEncoding) {
    const EncodingCase& c = GetParam();
    // All cases hold the same text as kRussian, so the same read must succeed whichever encoding
    // was detected.
    IniDocument d = Parse(c.bytes);
    EXPECT_EQ(d.FileEncoding(), c.encoding);
    EXPECT_EQ(d.ReadString("Язык", "Имя", {}), QStringLiteral("Русский"));
    EXPECT_EQ(d.ToBytes(), c.bytes); // written back byte for byte
}

// The text every encoding case holds, written as UTF-8, UTF-16 or windows-1251 bytes below.
const QString kRussian = QStringLiteral("[Язык]\nИмя=Русский\n");

// Writes a byte order mark, then each UTF-16 code unit of s in the chosen order. For example 'A'
// (0x0041) gives 41 00 little-endian and 00 41 big-endian. Characters outside the basic plane are
// already two code units in a QString, so they come out as a surrogate pair.
QByteArray Utf16(const QString& s, bool bigEndian = false) {
    QByteArray b(bigEndian ? "\xFE\xFF" : "\xFF\xFE");
    for (QChar ch : s) {
        const char low = static_cast<char>(ch.unicode() & 0xFF);
        const char high = static_cast<char>(ch.unicode() >> 8);
        b.append(bigEndian ? high : low);
        b.append(bigEndian ? low : high);
    }
    return b;
}

// The last argument names each test after its case's name field, so a failure reads as, say,
// Files/IniEncodingTest.DetectsAndKeepsTheEncoding/cp1251.
INSTANTIATE_TEST_SUITE_P(
    Files, IniEncodingTest,
    ::testing::Values(
        EncodingCase{"utf8", kRussian.toUtf8(), IniDocument::Encoding::Utf8},
        EncodingCase{"utf8bom", QByteArray("\xEF\xBB\xBF") + kRussian.toUtf8(),
                     IniDocument::Encoding::Utf8Bom},
        EncodingCase{"utf16le", Utf16(kRussian), IniDocument::Encoding::Utf16LE},
        EncodingCase{"utf16be", Utf16(kRussian, true), IniDocument::Encoding::Utf16BE},
        // "[Язык]\nИмя=Русский\n" in windows-1251
        EncodingCase{"cp1251",
                     QByteArray("[\xDF\xE7\xFB\xEA]\n\xC8\xEC\xFF=\xD0\xF3\xF1\xF1\xEA\xE8\xE9\n"),
                     IniDocument::Encoding::Windows1251}),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST(IniDocumentTest, SavesAndReportsUnwritableTargets) {
    QTemporaryDir dir;
    IniDocument d = Parse("[S]\nk=v\n");
    const QString path = dir.filePath("p.ini");
    QString error;
    // Saves to a fresh path, then checks that a new document loaded from it reads the same value.
    ASSERT_TRUE(d.SaveFile(path, &error)) << error.toStdString();
    IniDocument again;
    ASSERT_TRUE(again.LoadFile(path));
    EXPECT_EQ(again.ReadString("S", "k", {}), "v");

    // A path under folders that do not exist cannot be written; the error text must name that
    // path.
    EXPECT_FALSE(d.SaveFile(dir.filePath("no/such/folder/p.ini"), &error));
    EXPECT_TRUE(error.contains("no/such/folder")) << error.toStdString();
    IniDocument missing;
    // Loading a file that is not there fails, and the document reports no sections afterwards.
    EXPECT_FALSE(missing.LoadFile(dir.filePath("absent.ini"), &error));
    EXPECT_TRUE(missing.Sections().isEmpty());
}

TEST(IniDocumentTest, WriteFailingPartWayLeavesTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("p.ini");
    // Built to be larger than the 4096-byte limit below: 4 bytes of header, plus 10 lines of 5
    // bytes, 90 of 6 and 900 of 7, which makes 6894 bytes. A save of it must stop part-way.
    QByteArray before = "[S]\n";
    for (int i = 0; i < 1000; ++i)
        before += "k" + QByteArray::number(i) + "=v\n";
    IniDocument d = Parse(before);
    ASSERT_TRUE(d.SaveFile(path));
    // One change makes the save below rewrite the file rather than leave it as is.
    d.WriteString("S", "k0", "changed");

    QString error;
    {
        // A file may grow to 4 KiB: the write stops part-way, as on a full disk.
        const coretest::FileSizeLimit limit(4096);
        // If the limit could not be set, the test stops here instead of waiting for a failure that
        // would not come.
        ASSERT_TRUE(limit.ok());
        EXPECT_FALSE(d.SaveFile(path, &error));
    }
    // Checked after the limit's scope has ended. The message is the path, ": ", then the system's
    // text for EFBIG.
    EXPECT_EQ(error, path + ": " + QString::fromLocal8Bit(std::strerror(EFBIG)));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // After the failed save, the file on disk still holds exactly the earlier save's bytes.
    EXPECT_EQ(file.readAll(), before) << "the old file stays whole";
    // Only p.ini remains in the folder, so nothing written part-way is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"p.ini"}) << "no leftovers";
}

// ---- Text that would change the file's structure ---------------------------------------------

// Sections, keys and values in file order, as reads see them.
QStringList Content(const IniDocument& d) {
    QStringList lines;
    for (const QString& s : d.Sections()) {
        lines << QLatin1Char('[') + s + QLatin1Char(']');
        // Keys come in SectionKeys order and values through ReadString, so two documents compare
        // by what reads return (quotes stripped, blanks trimmed), not by their raw bytes.
        for (const QString& k : d.SectionKeys(s))
            lines << k + QLatin1Char('=') + d.ReadString(s, k, {});
    }
    return lines;
}

// A section and key pair that every write must refuse, with a name for the test.
struct NameCase {
    const char* name;
    QString section;
    QString key;
};

class IniRefusedNameTest : public ::testing::TestWithParam<NameCase> {};

// Each write form must return false and leave the saved bytes exactly as they were.
TEST_P(IniRefusedNameTest, WritesNothing) {
    const NameCase& c = GetParam();
    IniDocument d = Parse("[S]\nk=v\n");
    const QByteArray before = d.ToBytes();
    EXPECT_FALSE(d.WriteString(c.section, c.key, "x"));
    EXPECT_FALSE(d.WriteInteger(c.section, c.key, 1));
    EXPECT_FALSE(d.WriteBool(c.section, c.key, true));
    EXPECT_EQ(d.ToBytes(), before);
}

// Each name would change the file's structure once written. An "=" would split the key, line
// breaks would start new lines, "[T]" would read as a header, and a leading ";" or "#" as a
// comment. Blanks at either end would be trimmed away on reading. Empty names are refused as well.
INSTANTIATE_TEST_SUITE_P(
    Names, IniRefusedNameTest,
    ::testing::Values(
        NameCase{"key_with_equals", "S", "a=b"}, NameCase{"key_with_line_feed", "S", "a\nb"},
        NameCase{"key_with_carriage_return", "S", "a\rb"},
        NameCase{"key_with_control", "S", QStringLiteral("a\x01z")},
        NameCase{"key_like_a_header", "S", "[T]"}, NameCase{"key_like_a_comment", "S", ";k"},
        NameCase{"key_like_a_hash_comment", "S", "#k"}, NameCase{"key_leading_blank", "S", " k"},
        NameCase{"key_trailing_tab", "S", "k\t"}, NameCase{"key_empty", "S", ""},
        NameCase{"section_with_close_bracket", "S]x", "k"},
        NameCase{"section_with_open_bracket", "[S", "k"},
        NameCase{"section_with_line_feed", "S\n[T", "k"},
        NameCase{"section_trailing_blank", "S ", "k"}, NameCase{"section_empty", "", "k"}),
    [](const auto& instance) { return std::string(instance.param.name); });

// Values, unlike names, are accepted. Each line break or control character becomes one blank, so
// "\r\n" gives two blanks: "a\nb\r\n[Evil]" reads as "a b  [Evil]". Tab, 0x1F and U+2028 likewise
// become single blanks.
TEST(IniDocumentTest, LineBreaksInValuesBecomeBlanks) {
    IniDocument d;
    ASSERT_TRUE(d.WriteString("S", "k", "a\nb\r\n[Evil]\nx=1"));
    ASSERT_TRUE(d.WriteString("S", "t",
                              QStringLiteral("tab\there\x1F"
                                             "end\u2028more")));
    EXPECT_EQ(d.ReadString("S", "k", {}), "a b  [Evil] x=1");
    EXPECT_EQ(d.ReadString("S", "t", {}), "tab here end more");
    const IniDocument again = Parse(d.ToBytes());
    // After a save and reload, "[Evil]" is still part of the value and never became a section.
    EXPECT_EQ(again.Sections(), QStringList{"S"});
    EXPECT_EQ(again.SectionKeys("S"), (QStringList{"k", "t"}));
    EXPECT_EQ(again.ReadString("S", "k", {}), "a b  [Evil] x=1");
    // Keys and sections that only look odd are fine.
    EXPECT_TRUE(d.WriteString("Joy 1", "Button[2]", "]"));
    // Brackets that do not open a line, and a value of just "]", survive a save and reload.
    EXPECT_EQ(Parse(d.ToBytes()).ReadString("joy 1", "button[2]", {}), "]");
}

// ---- Quoted values -------------------------------------------------------------------------

// One pair of enclosing quote marks, ' or ", is dropped on reading, as Windows' INI routines do;
// the file keeps them, and every reader (strings, integers, whole sections) sees the same value.
TEST(IniDocumentTest, ReadsDropOnePairOfEnclosingQuotes) {
    // A value as the file holds it, and what every reader must return for it.
    struct Case {
        const char* line; // the value as the file holds it
        const char* read;
    };
    // Blanks are trimmed first, so "  \"padded\"  " gives padded. A quote pair is removed only
    // when both ends carry the same mark, so "\"a\"b\"" gives a"b, while "\"a'" and a single "\""
    // stay as they are. Quotes in the middle, as in a "b", are kept.
    const Case cases[] = {
        {"\"Rename \"", "Rename "},
        {"'Activate '", "Activate "},
        {"  \"padded\"  ", "padded"},
        {"\"\"", ""},
        {"\"", "\""},
        {"'", "'"},
        {"\"a'", "\"a'"},
        {"'a\"", "'a\""},
        {"\"a\"b\"", "a\"b"},
        {"\"\"x\"\"", "\"x\""},
        {"a \"b\"", "a \"b\""},
        {"plain", "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const QByteArray file = QByteArray("[S]\nk=") + c.line + "\n";
        IniDocument d = Parse(file);
        EXPECT_EQ(d.ReadString("S", "k", "default"), QString::fromUtf8(c.read));
        // SectionEntries must strip the quotes just as ReadString does.
        const auto entries = d.SectionEntries("S");
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].second, QString::fromUtf8(c.read));
        // The saved line keeps the quotes and loses only the blanks around the value.
        EXPECT_EQ(d.ToBytes(), QByteArray("[S]\nk=") + QByteArray(c.line).trimmed() + "\n");
    }
    // Numbers are parsed after the quotes are stripped. "\"4\"2" does not end in a quote, so
    // nothing is stripped, the text is not a number, and the default 7 comes back.
    const IniDocument numbers = Parse("[S]\nn=\"42\"\nh='$10'\nb=\"1\"\nbad=\"4\"2\n");
    EXPECT_EQ(numbers.ReadInteger("S", "n", 0), 42);
    EXPECT_EQ(numbers.ReadInteger("S", "h", 0), 16);
    EXPECT_TRUE(numbers.ReadBool("S", "b", false));
    EXPECT_EQ(numbers.ReadInteger("S", "bad", 7), 7);
}

// Values are written as they stand; one that a read would strip of its own quotes is written
// inside one more pair, so that it reads back as written.
TEST(IniDocumentTest, WrittenValuesReadBackAsWritten) {
    // A value as written, and the line the file must hold for it.
    struct Case {
        const char* value;
        const char* line;
    };
    // Values whose ends match, like 'x' or "x" or "", get one more pair of double quotes, so 'x'
    // is saved as "'x'" and the read strips only that added pair. Values with mismatched ends,
    // like "x', or a single quote mark are saved unchanged.
    const Case cases[] = {
        {"plain", "plain"}, {"\"x\"", "\"\"x\"\""}, {"'x'", "\"'x'\""},   {"\"x'", "\"x'"},
        {"\"", "\""},       {"a \"b\"", "a \"b\""}, {"\"\"", "\"\"\"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        IniDocument d;
        ASSERT_TRUE(d.WriteString("S", "k", QString::fromUtf8(c.value)));
        EXPECT_EQ(d.ToBytes(), QByteArray("[S]\nk=") + c.line + "\n");
        // The value must come back unchanged both from the document in memory and from its saved
        // bytes parsed again.
        EXPECT_EQ(d.ReadString("S", "k", {}), QString::fromUtf8(c.value));
        EXPECT_EQ(Parse(d.ToBytes()).ReadString("S", "k", {}), QString::fromUtf8(c.value));
    }
}

// ---- Every saved document reloads as it was ------------------------------------------------

struct RoundTripCase {
    const char* name;
    QByteArray file;                               // loaded first; empty: a new document
    std::optional<IniDocument::Encoding> encoding; // set after loading
    std::vector<std::array<QString, 3>> writes;    // section, key, value
    IniDocument::Encoding savedAs;                 // what the reload detects
};

class IniRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

using Enc = IniDocument::Encoding;

// Loads the case's bytes if there are any, forces an encoding if one is given, applies the writes,
// and saves to a real file. It then reloads the file and checks three things: the reloaded
// document reads the same, it saves to the same bytes, and it detects savedAs.
TEST_P(IniRoundTripTest, ReloadsEqual) {
    const RoundTripCase& c = GetParam();
    IniDocument d;
    if (!c.file.isEmpty())
        d.LoadFromBytes(c.file);
    if (c.encoding)
        d.SetFileEncoding(*c.encoding);
    for (const auto& w : c.writes)
        ASSERT_TRUE(d.WriteString(w[0], w[1], w[2])) << w[1].toStdString();
    QTemporaryDir dir;
    const QString path = dir.filePath("doc.ini");
    QString error;
    ASSERT_TRUE(d.SaveFile(path, &error)) << error.toStdString();
    IniDocument again;
    ASSERT_TRUE(again.LoadFile(path, &error)) << error.toStdString();
    EXPECT_EQ(Content(again), Content(d));
    EXPECT_EQ(again.ToBytes(), d.ToBytes());
    EXPECT_EQ(again.FileEncoding(), c.savedAs);
    if (c.savedAs == Enc::Utf8Bom) { // a switch the document tells before it saves
        EXPECT_EQ(d.SaveEncoding(), Enc::Utf8Bom);
    }
}

// In the cp1251 cases whose first lines begin with bytes that look like a byte order mark, the
// reload detects UTF-8 with a mark. So does a UTF-8 file whose first key begins with the mark
// character. "cp1251_ascii_only" reloads as plain UTF-8. Text that windows-1251 cannot hold, or
// whose windows-1251 bytes are valid UTF-8, reloads as UTF-8 with a mark. A lone surrogate stays
// UTF-16LE.
INSTANTIATE_TEST_SUITE_P(
    Documents, IniRoundTripTest,
    ::testing::Values(
        RoundTripCase{"utf8_new", {}, {}, {{"S", "k", "v"}, {"Т", "Имя", "Значение"}}, Enc::Utf8},
        RoundTripCase{"value_with_line_breaks",
                      {},
                      {},
                      {{"S", "k", "a\r\n[Evil]\nx=1"}, {"S", "x", "2"}},
                      Enc::Utf8},
        RoundTripCase{"odd_file_kept",
                      "orphan=1\r\n[A]\r\nno equals sign\r\n=novalue\r\n[]\r\nempty=3\r\n",
                      {},
                      {{"A", "z", "5"}},
                      Enc::Utf8},
        // "яю=1" first: in windows-1251 the bytes FF FE, which read as a UTF-16 mark.
        RoundTripCase{"cp1251_first_line_reads_as_utf16_mark",
                      "; comment\n\xFF\xFE=1\n[S]\nk=\xC0\n",
                      {},
                      {},
                      Enc::Utf8Bom},
        // "юя=1" first: in windows-1251 the bytes FE FF, which read as a big-endian mark.
        RoundTripCase{"cp1251_first_line_reads_as_utf16be_mark",
                      "; comment\n\xFE\xFF=1\n[S]\nk=\xC0\n",
                      {},
                      {},
                      Enc::Utf8Bom},
        // "п»ї=1" first: in windows-1251 the bytes of a UTF-8 mark.
        RoundTripCase{"cp1251_first_line_reads_as_utf8_mark",
                      "; comment\n\xEF\xBB\xBF=1\n[S]\nk=\xC0\n",
                      {},
                      {},
                      Enc::Utf8Bom},
        RoundTripCase{"utf8_first_line_starts_with_mark_character",
                      "; comment\n\xEF\xBB\xBFkey=1\n[S]\nk=v\n",
                      {},
                      {},
                      Enc::Utf8Bom},
        RoundTripCase{
            "cp1251_kept", "[S]\nk=\xC0\n", {}, {{"S", "n", "Русский"}}, Enc::Windows1251},
        RoundTripCase{"cp1251_ascii_only", {}, Enc::Windows1251, {{"S", "k", "v"}}, Enc::Utf8},
        RoundTripCase{
            "cp1251_cannot_hold", "[S]\nk=\xC0\n", {}, {{"S", "n", "漢字 €"}}, Enc::Utf8Bom},
        // "ПЁ" in windows-1251 is CF A8, which is valid UTF-8 for another character.
        RoundTripCase{
            "cp1251_bytes_valid_as_utf8", "[S]\nk=\xC0\n", {}, {{"S", "k", "ПЁ"}}, Enc::Utf8Bom},
        RoundTripCase{"utf16_lone_surrogate",
                      {},
                      Enc::Utf16LE,
                      {{"S", "k", QString(QChar(0xD800)) + "x"}},
                      Enc::Utf16LE}),
    [](const auto& instance) { return std::string(instance.param.name); });

// Documents read from random bytes (marks, line ends, brackets, windows-1251 and UTF-8 lead
// bytes), then written to with random text: each one saved reloads as it was.
TEST(IniDocumentTest, RandomDocumentsReloadAsSaved) {
    // Raw bytes for random files: structure characters, line ends, NUL, 0x1A, byte-order-mark
    // bytes and lead bytes of both 8-bit encodings.
    const char bytePool[] = {'a',    'K',    '=',    '[',    ']',    ';',    '#',    ' ',
                             '\t',   '\r',   '\n',   '\0',   '\xFF', '\xFE', '\xEF', '\xBB',
                             '\xBF', '\xC0', '\xCF', '\xA8', '\xD0', '\x98', '\x1A'};
    // Pieces of the random names and values, including line breaks, brackets, "=", U+FEFF and a
    // lone surrogate.
    const QString textPool[] = {"a",
                                "Ё",
                                "漢",
                                "=",
                                "[",
                                "]",
                                " ",
                                "\n",
                                "\r",
                                "\t",
                                QString(QChar(0xFEFF)),
                                QString(QChar(0xD800)),
                                "€",
                                "яю"};
    // A fixed seed makes every run produce the same 3000 documents; the hex trace below shows the
    // input file of a failing round.
    std::mt19937 random(20261212);
    const auto pick = [&](auto& pool) { return pool[random() % std::size(pool)]; };
    for (int round = 0; round < 3000; ++round) {
        QByteArray file;
        // Files are 0 to 39 bytes long; each name or value is built from 1 to 4 pieces.
        for (std::size_t n = random() % 40; n > 0; --n)
            file += pick(bytePool);
        IniDocument d = Parse(file);
        for (int w = 0; w < 2; ++w) {
            QString text[3];
            for (QString& t : text)
                for (std::size_t n = 1 + random() % 4; n > 0; --n)
                    t += pick(textPool);
            d.WriteString(text[0], text[1], text[2]); // may be refused
        }
        SCOPED_TRACE(file.toHex().toStdString());
        const QByteArray saved = d.ToBytes();
        const IniDocument again = Parse(saved);
        // ASSERT ends the test at the first failing round rather than reporting thousands of them.
        ASSERT_EQ(again.ToBytes(), saved);
        ASSERT_EQ(Content(again), Content(d));
    }
}

// ---- Files that are not regular files, or too large --------------------------------------------

TEST(IniDocumentTest, RefusesSpecialAndHugeFiles) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.ini");
    // Opening a FIFO for reading blocks until a writer appears, so this case also shows that the
    // load returns at all.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = dir.filePath("huge.ini");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // resize makes a file one byte past kMaxIniFileBytes without writing its contents.
        ASSERT_TRUE(f.resize(core::kMaxIniFileBytes + 1));
    }
    const struct {
        QString path;
        const char* reason;
    } cases[] = {{fifo, "not a regular file"},
                 {"/dev/zero", "not a regular file"},
                 {dir.path(), "not a regular file"},
                 {huge, "too large"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Starting from a document with content shows that a refused load leaves it empty, not
        // holding the old sections.
        IniDocument d = Parse("[Old]\nk=v\n");
        QString error;
        EXPECT_FALSE(d.LoadFile(c.path, &error));
        EXPECT_TRUE(error.contains(c.path)) << error.toStdString();
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
        EXPECT_TRUE(d.Sections().isEmpty());
    }
}

} // namespace
