/*
 * Maps a Qt locale to the three-letter code that names a language folder, by scanning kCodes. A
 * row for the locale's exact language and territory wins. Otherwise the language's AnyTerritory
 * row is used, and a language with no row at all gets ENU.
 */
#include "lang/LanguageCodes.h"

#include <array>

namespace lang {
namespace {

// One row of the table. A language may have several rows, and each listed language has exactly one
// AnyTerritory row, which gives its main code.
struct CodeRow {
    QLocale::Language language;
    QLocale::Territory territory; // AnyTerritory: the language's main code
    // The folder code, returned as Latin-1 text.
    const char* code;
};

// Windows' LOCALE_SABBREVLANGNAME of the common desktop languages. The main code of a language
// is the one of its default Windows locale (Spanish: "ESN", the modern sort of Spain; "ESP" is
// the traditional sort, which Linux locales do not distinguish).
constexpr auto kCodes = std::to_array<CodeRow>({
    {QLocale::Russian, QLocale::AnyTerritory, "RUS"},
    {QLocale::English, QLocale::AnyTerritory, "ENU"},
    {QLocale::English, QLocale::UnitedKingdom, "ENG"},
    {QLocale::English, QLocale::Australia, "ENA"},
    {QLocale::English, QLocale::Canada, "ENC"},
    {QLocale::English, QLocale::NewZealand, "ENZ"},
    {QLocale::English, QLocale::Ireland, "ENI"},
    {QLocale::English, QLocale::SouthAfrica, "ENS"},
    {QLocale::German, QLocale::AnyTerritory, "DEU"},
    {QLocale::German, QLocale::Switzerland, "DES"},
    {QLocale::German, QLocale::Austria, "DEA"},
    {QLocale::German, QLocale::Luxembourg, "DEL"},
    {QLocale::French, QLocale::AnyTerritory, "FRA"},
    {QLocale::French, QLocale::Belgium, "FRB"},
    {QLocale::French, QLocale::Canada, "FRC"},
    {QLocale::French, QLocale::Switzerland, "FRS"},
    {QLocale::French, QLocale::Luxembourg, "FRL"},
    {QLocale::Spanish, QLocale::AnyTerritory, "ESN"},
    {QLocale::Spanish, QLocale::Mexico, "ESM"},
    {QLocale::Spanish, QLocale::Argentina, "ESS"},
    {QLocale::Spanish, QLocale::Chile, "ESL"},
    {QLocale::Spanish, QLocale::Colombia, "ESO"},
    {QLocale::Italian, QLocale::AnyTerritory, "ITA"},
    {QLocale::Italian, QLocale::Switzerland, "ITS"},
    {QLocale::Portuguese, QLocale::AnyTerritory, "PTB"},
    {QLocale::Portuguese, QLocale::Portugal, "PTG"},
    {QLocale::Dutch, QLocale::AnyTerritory, "NLD"},
    {QLocale::Dutch, QLocale::Belgium, "NLB"},
    {QLocale::Swedish, QLocale::AnyTerritory, "SVE"},
    {QLocale::Swedish, QLocale::Finland, "SVF"},
    {QLocale::Chinese, QLocale::AnyTerritory, "CHS"},
    {QLocale::Chinese, QLocale::Taiwan, "CHT"},
    {QLocale::Chinese, QLocale::HongKong, "ZHH"},
    {QLocale::Chinese, QLocale::Macao, "ZHM"},
    {QLocale::Chinese, QLocale::Singapore, "ZHI"},
    {QLocale::Ukrainian, QLocale::AnyTerritory, "UKR"},
    {QLocale::Belarusian, QLocale::AnyTerritory, "BEL"},
    {QLocale::Kazakh, QLocale::AnyTerritory, "KKZ"},
    {QLocale::Polish, QLocale::AnyTerritory, "PLK"},
    {QLocale::Czech, QLocale::AnyTerritory, "CSY"},
    {QLocale::Slovak, QLocale::AnyTerritory, "SKY"},
    {QLocale::Slovenian, QLocale::AnyTerritory, "SLV"},
    {QLocale::Croatian, QLocale::AnyTerritory, "HRV"},
    {QLocale::Hungarian, QLocale::AnyTerritory, "HUN"},
    {QLocale::Romanian, QLocale::AnyTerritory, "ROM"},
    {QLocale::Bulgarian, QLocale::AnyTerritory, "BGR"},
    {QLocale::Greek, QLocale::AnyTerritory, "ELL"},
    {QLocale::Turkish, QLocale::AnyTerritory, "TRK"},
    {QLocale::Finnish, QLocale::AnyTerritory, "FIN"},
    {QLocale::Danish, QLocale::AnyTerritory, "DAN"},
    {QLocale::NorwegianBokmal, QLocale::AnyTerritory, "NOR"},
    {QLocale::NorwegianNynorsk, QLocale::AnyTerritory, "NON"},
    {QLocale::Estonian, QLocale::AnyTerritory, "ETI"},
    {QLocale::Latvian, QLocale::AnyTerritory, "LVI"},
    {QLocale::Lithuanian, QLocale::AnyTerritory, "LTH"},
    {QLocale::Hebrew, QLocale::AnyTerritory, "HEB"},
    {QLocale::Arabic, QLocale::AnyTerritory, "ARA"},
    {QLocale::Japanese, QLocale::AnyTerritory, "JPN"},
    {QLocale::Korean, QLocale::AnyTerritory, "KOR"},
    {QLocale::Vietnamese, QLocale::AnyTerritory, "VIT"},
    {QLocale::Thai, QLocale::AnyTerritory, "THA"},
    {QLocale::Indonesian, QLocale::AnyTerritory, "IND"},
    {QLocale::Hindi, QLocale::AnyTerritory, "HIN"},
    {QLocale::Catalan, QLocale::AnyTerritory, "CAT"},
});

} // namespace

QString WindowsLanguageCode(const QLocale& locale) {
    const QLocale::Language language = locale.language();
    QLocale::Territory territory = locale.territory();
    // Chinese in traditional script without a territory of its own reads as Taiwan's.
    if (language == QLocale::Chinese && locale.script() == QLocale::TraditionalChineseScript &&
        territory != QLocale::HongKong && territory != QLocale::Macao)
        territory = QLocale::Taiwan;

    // The main code is remembered while the scan goes on, because an exact row may follow it, as
    // English's regional rows come after ENU.
    const char* main = nullptr;
    for (const CodeRow& row : kCodes) {
        if (row.language != language)
            continue;
        // The first exact row returns at once. en_GB gives ENG. en_US has no row of its own and
        // ends with the main code ENU. de_BE likewise gives DEU.
        if (row.territory == territory)
            return QString::fromLatin1(row.code);
        if (row.territory == QLocale::AnyTerritory)
            main = row.code;
    }
    // A language absent from the table, such as Irish, gets ENU, the same code SetLanguage falls
    // back to.
    return QString::fromLatin1(main ? main : "ENU");
}

} // namespace lang
