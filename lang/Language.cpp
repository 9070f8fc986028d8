#include "lang/Language.h"

void TLanguage::SetLanguage() {
    // No language files are read yet: the built-in texts stay.
}

QString TLanguage::MsgLang(const QString& Key, const QString& DefValue) const {
    (void)Key;
    return DefValue;
}

void TLanguage::Reset() {
    LangIni.reset();
    SkinExt.clear();
}
