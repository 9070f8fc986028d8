#pragma once
// The language: which language folder the pictures and "Lang.Msg" come from, the message texts
// looked up by key with their built-in Russian defaults, and the property lines of the forms.
// The language is chosen once, from the user's locale, when the core starts.

#include "core/IniDocument.h"
#include "lang/LangParams.h"

#include <QLocale>
#include <QString>

#include <memory>
#include <vector>

class TLanguage {
public:
    std::unique_ptr<core::IniDocument> LangIni; // the language file, when one was read
    QString LangExt;                            // the language's folder name, e.g. "RUS"
    QString SkinExt;                            // suffix of the folder name; empty
    // Why the language file that exists could not be read (it then counts as absent), else
    // empty.
    QString LoadError;

    // Chooses LangExt from `locale` (the user's locale unless a test gives one) and opens the
    // language file "Lang.Msg" of its folder below `pathToImages`. Without that file, a
    // language other than Russian falls back to "ENU" (file or not); Russian keeps "RUS" and
    // the built-in texts.
    void SetLanguage(const QString& pathToImages, const QLocale& locale = QLocale::system());
    // The text of message key `Key` in the language file's section LangExt; `DefValue` when
    // there is no language file or no such key. A key with an empty value gives "".
    QString MsgLang(const QString& Key, const QString& DefValue) const;
    // The language folder: pictures folder + LangExt + SkinExt, ending in "/".
    QString LangFolder() const;
    // The property lines of the section named `formName`, parsed, in file order; empty without
    // a language file or such a section.
    std::vector<lang::LangParam> LangParams(const QString& formName) const;
    // Forgets the language file.
    void Reset();

private:
    QString pathToImages_;
};
