#pragma once
// The joystick source where no controllers can be read (a build without evdev): it lists none.

#include "platform/joystick/JoystickSource.h"

#include <memory>

namespace platform {

std::unique_ptr<JoystickSource> CreateNullJoystickSource(QObject* parent = nullptr);

} // namespace platform
