// libFuzzer entry for IniDocument. The input is a file's bytes. A document read from them, and
// the same document after one write whose names and value come from the input too, must save to
// bytes that load back as the same document: the same sections, entries, verbatim lines, line
// ends and encoding. Anything else aborts.
#include "core/IniDocument.h"

#include "FuzzCheck.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

using core::IniDocument;

// Everything the reading side can see of a document: section names with their entries.
QString Dump(const IniDocument& doc) {
    QString out;
    for (const QString& section : doc.Sections()) {
        out += QLatin1Char('[') + section + QLatin1String("]\n");
        for (const auto& [key, value] : doc.SectionEntries(section))
            out += key + QLatin1Char('\x01') + value + QLatin1Char('\n');
    }
    return out;
}

// Saves `doc` to bytes and loads them back: the same document, encoding and bytes again.
void CheckReloads(const IniDocument& doc) {
    const QByteArray saved = doc.ToBytes();
    IniDocument again;
    again.LoadFromBytes(saved);
    // Plain ASCII is windows-1251 and UTF-8 at once, and reads as UTF-8: the same bytes, and
    // the same bytes on the next save.
    const bool ascii = std::all_of(saved.begin(), saved.end(), [](char c) { return c >= 0; });
    FUZZ_CHECK(again.FileEncoding() == doc.SaveEncoding() ||
               (ascii && doc.SaveEncoding() == IniDocument::Encoding::Windows1251 &&
                again.FileEncoding() == IniDocument::Encoding::Utf8));
    FUZZ_CHECK(Dump(again) == Dump(doc));
    // Verbatim lines and the unnamed lines before the first header are not listed by the
    // reading side; the bytes of a second save cover them.
    FUZZ_CHECK(again.ToBytes() == saved);
}

// The input read as raw UTF-16, unpaired halves and control characters included: the harshest
// text a caller can hand to a write.
QString RawUtf16(const uint8_t* data, std::size_t size) {
    QString text(static_cast<qsizetype>(size / 2), Qt::Uninitialized);
    std::memcpy(text.data(), data, (size / 2) * 2);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size > static_cast<std::size_t>(core::kMaxIniFileBytes))
        return 0;
    IniDocument doc;
    doc.LoadFromBytes(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    CheckReloads(doc);

    const QString raw = RawUtf16(data, size);
    const QString section = raw.left(6);
    const QString key = raw.mid(6, 6);
    const QString value = raw.mid(12);
    if (doc.WriteString(section, key, value)) {
        const QString stored = doc.ReadString(section, key, QString());
        // A written value is one line: a break inside it would split the entry on reload.
        FUZZ_CHECK(!stored.contains(QLatin1Char('\n')) && !stored.contains(QLatin1Char('\r')));
        FUZZ_CHECK(doc.ValueExists(section, key));
        CheckReloads(doc);
    }
    return 0;
}
