// Qt's own texts (the buttons of message boxes) follow the user's language, and the program's
// own catalogue gives English to every language but Russian.
#include "ui/app/QtTranslations.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

// The translators the function installed, removed again so each case starts in English.
void RemoveTranslators() {
    for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}

QString CancelText() {
    return QCoreApplication::translate("QPlatformTheme", "Cancel");
}

TEST(QtTranslationsTest, MessageBoxButtonsInTheUsersLanguage) {
    struct Case {
        const char* locale;
        bool installed;
        const char* cancel;
    };
    const Case cases[] = {
        {"ru_RU", true, "Отмена"},
        {"de_DE", true, "Abbrechen"},
        // English is Qt's own language: nothing to install.
        {"en_US", false, "Cancel"},
        {"C", false, "Cancel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        RemoveTranslators();
        ASSERT_EQ(CancelText(), "Cancel");
        EXPECT_EQ(ui::InstallQtTranslations(QLocale(QString::fromLatin1(c.locale))), c.installed);
        EXPECT_EQ(CancelText(), QString::fromUtf8(c.cancel));
    }
    RemoveTranslators();
}

// The program's own catalogue, built in: English for every language but Russian, whose texts are
// the designed ones and need none.
TEST(QtTranslationsTest, ProgramCatalogueForEveryLanguageButRussian) {
    struct Case {
        const char* locale;
        bool installed;
        const char* exit;
    };
    const Case cases[] = {
        {"ru_RU", false, "Выход"}, {"en_US", true, "Exit"}, {"en_GB", true, "Exit"},
        {"de_DE", true, "Exit"},   {"C", true, "Exit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        RemoveTranslators();
        EXPECT_EQ(ui::InstallProgramTranslations(QLocale(QString::fromLatin1(c.locale))),
                  c.installed);
        EXPECT_EQ(QCoreApplication::translate("TfmnoxQuivraCplMain", "Выход"),
                  QString::fromUtf8(c.exit));
    }
    RemoveTranslators();
}

} // namespace
