#pragma once
// The core's fixed texts as a person reads them: the core keeps its designed texts, and the window
// and the command-line tool translate them through the program's catalogue at the point where
// they show them.

#include <QString>

namespace lang {

// A device status line (the main window's header, quivractl status): "Отключен", or a device's
// name and version that may end in the firmware-update hint. The device's own name is never
// translated.
QString StatusLineText(const QString& coreLine);

// A message the core hands to the window or the tool: its fixed texts (the missing
// configuration, the device in its bootloader, the failed parameter read and its device-fault
// reason) translated, whatever the core appended to them (file names, system error texts) kept
// as it is.
QString CoreMessageText(const QString& coreMessage);

} // namespace lang
