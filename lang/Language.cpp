/*
 * Holds the chosen language. SetLanguage clears earlier state, takes the folder code from the
 * locale and loads that folder's Lang.Msg into LangIni. MsgLang and LangParams then read from it,
 * giving defaults or nothing while no file is loaded.
 */
#include "lang/Language.h"

#include "lang/LanguageCodes.h"

#include <QFileInfo>

namespace {

const QString kRussian = QStringLiteral("RUS");
const QString kEnglish = QStringLiteral("ENU");
const QString kLangFileName = QStringLiteral("Lang.Msg");

} // namespace

void TLanguage::SetLanguage(const QString& pathToImages, const QLocale& locale) {
    Reset();
    pathToImages_ = pathToImages;
    LangExt = lang::WindowsLanguageCode(locale);

    // A missing file leaves LoadError empty. A file that fails to load records why. In both cases
    // LangIni stays unset.
    const auto open = [this] {
        const QString path = LangFolder() + kLangFileName;
        if (!QFileInfo(path).isFile())
            return false;
        auto doc = std::make_unique<core::IniDocument>();
        QString error;
        if (!doc->LoadFile(path, &error)) {
            LoadError = error;
            return false;
        }
        LangIni = std::move(doc);
        return true;
    };
    // Russian never falls back. A second failed open leaves LangExt as ENU with no file.
    if (!open() && LangExt != kRussian) {
        LangExt = kEnglish;
        open();
    }
}

QString TLanguage::MsgLang(const QString& Key, const QString& DefValue) const {
    if (!LangIni)
        return DefValue;
    return LangIni->ReadString(LangExt, Key, DefValue);
}

QString TLanguage::LangFolder() const {
    QString folder = pathToImages_ + LangExt + SkinExt;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

std::vector<lang::LangParam> TLanguage::LangParams(const QString& formName) const {
    if (!LangIni || formName.isEmpty())
        return {};
    return lang::ReadLangParams(*LangIni, formName);
}

// LangExt and pathToImages_ are kept, so LangFolder still names the last folder.
void TLanguage::Reset() {
    LangIni.reset();
    SkinExt.clear();
    LoadError.clear();
}
