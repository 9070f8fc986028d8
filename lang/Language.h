#pragma once
// The language: which language folder the pictures and "Lang.Msg" come from, and the message
// texts looked up by key with their built-in Russian defaults. Choosing the language from the
// user's locale and reading the language file arrive with the localisation work; until then
// every text is its built-in default.

#include "core/IniDocument.h"

#include <QString>

#include <memory>

class TLanguage {
public:
    std::unique_ptr<core::IniDocument> LangIni; // the language file, when one was read
    QString LangExt;                            // the language's folder name, e.g. "RUS"
    QString SkinExt;

    // Chooses LangExt and opens LangIni.
    void SetLanguage();
    // The text of message key `Key`: from the language file when it has one, else `DefValue`.
    QString MsgLang(const QString& Key, const QString& DefValue) const;
    // Forgets the language file.
    void Reset();
};
