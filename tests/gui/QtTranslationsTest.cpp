// Qt's own texts (the buttons of message boxes) follow the user's language.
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

} // namespace
