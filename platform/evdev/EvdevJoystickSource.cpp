/*
 * Builds the system's joystick source: udev scanning, real node access, and the hot-plug monitor
 * turned on.
 */
#include "platform/evdev/EvdevJoystickSource.h"

#include "platform/evdev/EvdevSource.h"
#include "platform/evdev/UdevControllers.h"

namespace platform::evdev {

std::unique_ptr<JoystickSource> CreateEvdevJoystickSource(QObject* parent) {
    return std::make_unique<EvdevSource>(&ScanControllers, SystemNodeAccess(), true, parent);
}

} // namespace platform::evdev
