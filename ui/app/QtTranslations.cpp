/*
 * Installs translators in the running application: Qt's qtbase catalogue from Qt's translations
 * folder, and the program's own catalogue through the language module.
 */
#include "ui/app/QtTranslations.h"

#include "lang/ProgramCatalogue.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace ui {

namespace {

bool Install(const QString& name, const QString& folder, const QLocale& locale) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    // Parented to the application so that it is freed with it; if the load or the install fails,
    // it is deleted at once and nothing stays installed.
    auto* translator = new QTranslator(app);
    if (!translator->load(locale, name, QStringLiteral("_"), folder) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

} // namespace

bool InstallQtTranslations(const QLocale& locale) {
    return Install(QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                   locale);
}

bool InstallProgramTranslations(const QLocale& locale) {
    return lang::InstallProgramCatalogue(locale); // shared with the command-line tool
}

} // namespace ui
