/*
 * Installs the built-in English catalogue as a translator owned by the running application, unless
 * the interface is Russian.
 */
#include "lang/ProgramCatalogue.h"

#include <QCoreApplication>
#include <QTranslator>

namespace lang {

bool InstallProgramCatalogue(const QLocale& locale) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || InterfaceIsRussian(locale))
        return false;
    auto* translator = new QTranslator(app);
    // Loads the English (United States) catalogue for any non-Russian locale; a translator that
    // fails to load or install is deleted rather than left with the application.
    if (!translator->load(QLocale(QLocale::English, QLocale::UnitedStates),
                          QStringLiteral("quivra-cc"), QStringLiteral("_"),
                          QStringLiteral(":/i18n")) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

} // namespace lang
