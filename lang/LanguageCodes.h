#pragma once
// The three-letter language abbreviations of the Windows locale list ("RUS", "ENU", "DEU", ...):
// they name the language folders and the message section of a language file, so a folder made
// for the Windows program works here unchanged.

#include <QLocale>
#include <QString>

namespace lang {

// The abbreviation of `locale`'s language and territory: the territory's own code when the table
// has one (en_GB gives "ENG", pt_PT "PTG", zh_TW "CHT"), else the language's main code (en_IN
// gives "ENU", de_BE "DEU"). The "C" and "POSIX" locales count as English (United States) and
// give "ENU"; so does a language the table does not know (a language without its own folder
// ends in the English folder anyway).
QString WindowsLanguageCode(const QLocale& locale);

} // namespace lang
