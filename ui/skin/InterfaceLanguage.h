#pragma once
// Which of the two interface languages the program speaks: the texts (the catalogue) and the
// pictures with painted captions follow the same rule.

#include "lang/ProgramCatalogue.h"

#include <QLocale>

namespace ui {

// The interface speaks Russian, its designed language, exactly when `locale` (the default locale:
// the system's unless the program or a test sets another) is Russian; every other language gets
// English.
// The rule is the catalogue's (lang/ProgramCatalogue.h), which the command-line tool follows too.
inline bool InterfaceIsRussian(const QLocale& locale = QLocale()) {
    return lang::InterfaceIsRussian(locale);
}

} // namespace ui
