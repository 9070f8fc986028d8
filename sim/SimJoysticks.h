#pragma once
// The simulated game controllers behind the JoystickSource seam: the simulated tracker's own
// joystick and the simulated gamepad.
//
// Listed in that order, each while it is plugged: the tracker's joystick while the tracker is on
// the bus (not while it is away restarting, not while it is in its bootloader), named like the
// tracker's HID device, with the tracker model's axes and no button pressed; the gamepad with its
// buttons and centred axes. A joystick opened for one plugging-in stays unreadable once that
// device is unplugged, even after it comes back (it then has a new instance id).
//
// Notifications run on the event loop, once per turn however many changes came in it:
// controllersChanged when the tracker or the gamepad was plugged or unplugged; inputPending of an
// acquired joystick when its state differs from the one last read (head moved, tracker switched
// on, off or centred, a gamepad button pressed or released) and once when its device leaves, so
// the reader learns at once that reads now fail.

#include "platform/joystick/JoystickSource.h"
#include "sim/SimHid.h"

#include <memory>

namespace sim {

// The controller is not owned. Once it is destroyed the source lists nothing and the joysticks it
// opened read nothing.
std::unique_ptr<platform::JoystickSource> CreateSimJoystickSource(SimHidController& controller,
                                                                  QObject* parent = nullptr);

} // namespace sim
