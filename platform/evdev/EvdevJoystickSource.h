#pragma once
// The system's game controllers over evdev: every /dev/input/event* node that udev marks
// ID_INPUT_JOYSTICK=1, read through libevdev.

#include "platform/joystick/JoystickSource.h"

#include <QObject>

#include <memory>

namespace platform::evdev {

// A source over the system's joystick event nodes; create it on the Qt thread. Enumerate lists
// every controller attached, ordered by device path; the program uses the first ten (the
// designed controller table has ten slots) and leaves the rest unread. A controller is named by
// its USB product string, trimmed, as the HID side names the device, else by its evdev name.
// controllersChanged follows a udev monitor (nothing polls), one signal per burst of changes;
// without udev the list is only read on demand and a warning says so once. Open gives a joystick
// that reads the node without grabbing it, so games keep receiving the controller's input. The
// caller owns the source; `parent` only places it in the object tree.
std::unique_ptr<platform::JoystickSource> CreateEvdevJoystickSource(QObject* parent = nullptr);

} // namespace platform::evdev
