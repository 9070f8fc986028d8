#pragma once
// How an evdev device's current values become a JoystickState: the X and Y axes scaled from
// their absinfo range to 0 … kJoystickAxisMax, and the buttons numbered as the kernel's joydev
// interface (and SDL) number them. Works on any libevdev object, including one built in memory.

#include "platform/joystick/JoystickSource.h"

#include <cstdint>
#include <vector>

struct libevdev;

namespace platform::evdev {

// Maps `value` linearly from minimum … maximum to 0 … kJoystickAxisMax, rounded to the nearest
// step. Values outside the range are clamped to its ends. A range without extent (minimum >=
// maximum) gives the middle, kJoystickAxisMax / 2.
int32_t ScaleAxis(int value, int minimum, int maximum);

// The device's key codes that count as buttons, in joydev order: BTN_JOYSTICK … KEY_MAX first,
// then BTN_MISC … BTN_JOYSTICK - 1; only codes the device has. Index i is button i. Keyboard
// keys below BTN_MISC are not buttons.
std::vector<unsigned> JoydevButtonCodes(const libevdev* device);

// The buttons and axes of one device, learned once when it is opened.
class ControllerState {
public:
    explicit ControllerState(const libevdev* device);

    // Fills `state` from the device's current values (what libevdev holds after the events read
    // so far). An axis the device lacks reads 0; the first kJoystickButtons buttons fill the
    // button bytes (kJoystickPressed while the key's value is not 0), the rest of the bytes are
    // 0. Buttons beyond kJoystickButtons are not shown.
    void Fill(const libevdev* device, JoystickState& state) const;

    const std::vector<unsigned>& buttonCodes() const { return m_buttonCodes; }
    // The button number of key `code`; -1 when the code is no button of the device.
    int ButtonIndex(unsigned code) const;

private:
    std::vector<unsigned> m_buttonCodes;
};

} // namespace platform::evdev
