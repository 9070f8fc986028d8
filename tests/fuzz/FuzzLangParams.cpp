// libFuzzer entry for the language file: the bytes of a "Lang.Msg" read as the language does,
// every section's messages looked up and its property lines parsed, and every line of the input
// parsed as a property line on its own. A parsed line must keep its text, and a line that
// applies must name a component, a known property and a value the property can take.
#include "core/IniDocument.h"
#include "lang/LangParams.h"
#include "lang/Language.h"

#include "FuzzCheck.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace {

using lang::LangParam;
using lang::LangProperty;

void CheckParam(const LangParam& p, const QString& entry) {
    FUZZ_CHECK(p.entry == entry);
    if (!p.Ok())
        return;
    const qsizetype dot = entry.indexOf(QLatin1Char('.'));
    FUZZ_CHECK(dot > 0 && entry.indexOf(QLatin1Char('='), dot) > dot + 1);
    FUZZ_CHECK(p.component == entry.left(dot));
    FUZZ_CHECK(p.self == (p.component.compare(QLatin1String("SELF"), Qt::CaseInsensitive) == 0));
    switch (p.property) {
    case LangProperty::Visible:
        FUZZ_CHECK(p.value == 0 || p.value == 1);
        break;
    case LangProperty::Left:
    case LangProperty::Top:
    case LangProperty::Width:
    case LangProperty::Height:
        FUZZ_CHECK(p.value >= 0 && p.value <= lang::kMaxLangGeometry);
        break;
    default:
        // A colour may be negative only when written in hexadecimal.
        FUZZ_CHECK(
            p.value >= 0 ||
            entry.mid(entry.indexOf(QLatin1Char('='), dot) + 1).startsWith(QLatin1Char('$')));
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size > static_cast<std::size_t>(core::kMaxIniFileBytes))
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    TLanguage language;
    const QString fallback = QStringLiteral("\x01"
                                            "default");
    FUZZ_CHECK(language.MsgLang(QStringLiteral("Key"), fallback) == fallback);
    FUZZ_CHECK(language.LangParams(QStringLiteral("Form")).empty());

    language.LangIni = std::make_unique<core::IniDocument>();
    language.LangIni->LoadFromBytes(bytes);
    for (const QString& section : language.LangIni->Sections()) {
        // Messages: every key of the language's section is found (the first entry of a key
        // wins, so the value may be an earlier entry's).
        language.LangExt = section;
        const auto entries = language.LangIni->SectionEntries(section);
        for (const auto& [key, value] : entries) {
            const QString found = language.MsgLang(key, fallback);
            FUZZ_CHECK(found == language.LangIni->ReadString(section, key, fallback));
            FUZZ_CHECK(found != fallback);
        }
        // Property lines: one per entry, in order.
        const std::vector<LangParam> params = language.LangParams(section);
        // A form always has a name: the unnamed section is no form's.
        FUZZ_CHECK(params.size() == (section.isEmpty() ? 0 : entries.size()));
        for (std::size_t i = 0; i < params.size(); ++i)
            CheckParam(params[i], entries[i].first + QLatin1Char('=') + entries[i].second);
    }

    // Each raw line as an entry, untrimmed: blanks and odd characters where a file has none.
    for (const QString& line : QString::fromUtf8(bytes).split(QLatin1Char('\n')))
        CheckParam(lang::ParseLangParam(line), line);
    return 0;
}
