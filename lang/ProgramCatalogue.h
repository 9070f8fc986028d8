#pragma once
// The program's catalogue of texts (translations/, built into the core library under ":/i18n"),
// shared by the window and the command-line tool so that both speak the same language: the
// designed Russian texts are the catalogue's source texts, and every other language reads the
// English catalogue.

#include <QLocale>

namespace lang {

// The interface speaks Russian, its designed language, exactly when `locale` (the default
// locale: the system's unless the program or a test sets another) is Russian; every other
// language gets English.
inline bool InterfaceIsRussian(const QLocale& locale = QLocale()) {
    return locale.language() == QLocale::Russian;
}

// Installs the English catalogue in the running application (which owns it) unless the
// interface is Russian for `locale`. Returns whether a catalogue was installed; false also when
// no application runs or the built-in catalogue is missing. Needs only Qt Core.
bool InstallProgramCatalogue(const QLocale& locale = QLocale());

} // namespace lang
