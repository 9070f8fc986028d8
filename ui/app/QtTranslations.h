#pragma once
// The program's texts in the user's language: Qt's own texts (message-box buttons, file dialogs,
// context menus of edits) from the translations installed with Qt, and the program's own from
// its catalogue, built into the program.

#include "ui/skin/InterfaceLanguage.h"

#include <QLocale>

namespace ui {

// Loads Qt's "qtbase" translation for `locale` from Qt's translations folder and installs it in
// the running application, which owns it. Returns false, installing nothing, when there is none
// for that language (English needs none: Qt's texts are English) or no application runs.
bool InstallQtTranslations(const QLocale& locale = QLocale());

// Installs the program's English catalogue in the running application (which owns it) unless
// the interface is Russian for `locale`: the designed Russian texts are the catalogue's source
// texts and need none. Returns whether a catalogue was installed; false also when no application
// runs or the built-in catalogue is missing.
bool InstallProgramTranslations(const QLocale& locale = QLocale());

} // namespace ui
