#pragma once
// The core's fixed texts as the window shows them: the core (and the command-line tool, which
// shares it) keeps its designed texts, and the window translates them through the program's
// catalogue at the point where a person reads them.

#include <QString>

namespace ui {

// A device status line of the main window's header: "Отключен", or a device's name and version
// that may end in the firmware-update hint. The device's own name is never translated.
QString StatusLineText(const QString& coreLine);

// A message the core hands to the window: its fixed texts (the missing configuration, the device
// in its bootloader, the failed parameter read and its device-fault reason) translated, whatever
// the core appended to them (file names, system error texts) kept as it is.
QString CoreMessageText(const QString& coreMessage);

} // namespace ui
