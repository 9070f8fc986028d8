#pragma once
// Qt's own texts (message-box buttons, file dialogs, context menus of edits) in the user's
// language, from the translations installed with Qt.

#include <QLocale>

namespace ui {

// Loads Qt's "qtbase" translation for `locale` from Qt's translations folder and installs it in
// the running application, which owns it. Returns false, installing nothing, when there is none
// for that language (English needs none: Qt's texts are English) or no application runs.
bool InstallQtTranslations(const QLocale& locale = QLocale::system());

} // namespace ui
