/*
 * Turns an evdev device's current values into a JoystickState. The button code list is built once,
 * in the constructor, through JoydevButtonCodes; each Fill then reads the axes through ScaleAxis
 * and the buttons in that list's order, so button i is always the device's i-th listed code.
 */
#include "platform/evdev/ControllerState.h"

#include <libevdev/libevdev.h>

#include <algorithm>

namespace platform::evdev {

namespace {

int32_t AxisPosition(const libevdev* device, unsigned code) {
    const input_absinfo* info = libevdev_get_abs_info(device, code);
    if (!info) {
        return 0; // DirectInput, too, reads a missing axis as 0
    }
    return ScaleAxis(info->value, info->minimum, info->maximum);
}

void AppendButtons(const libevdev* device, unsigned first, unsigned last,
                   std::vector<unsigned>& codes) {
    // The range is inclusive and walked upward, so codes are appended in ascending order.
    for (unsigned code = first; code <= last; ++code) {
        if (libevdev_has_event_code(device, EV_KEY, code)) {
            codes.push_back(code);
        }
    }
}

} // namespace

int32_t ScaleAxis(int value, int minimum, int maximum) {
    if (minimum >= maximum) {
        return kJoystickAxisMax / 2;
    }
    // Computed in 64 bits, so a range such as -32768 … 32767 cannot overflow. Adding range / 2
    // before dividing rounds to the nearest step: value == minimum gives 0, and value == maximum
    // gives offset == range, which is exactly kJoystickAxisMax.
    const int64_t range = int64_t(maximum) - minimum;
    const int64_t offset = std::clamp<int64_t>(int64_t(value) - minimum, 0, range);
    return int32_t((offset * kJoystickAxisMax + range / 2) / range);
}

std::vector<unsigned> JoydevButtonCodes(const libevdev* device) {
    std::vector<unsigned> codes;
    // The order of these two calls sets the button numbers; swapping them would renumber every
    // button.
    AppendButtons(device, BTN_JOYSTICK, KEY_MAX, codes);
    AppendButtons(device, BTN_MISC, BTN_JOYSTICK - 1, codes);
    return codes;
}

ControllerState::ControllerState(const libevdev* device)
    : m_buttonCodes(JoydevButtonCodes(device)) {}

int ControllerState::ButtonIndex(unsigned code) const {
    const auto found = std::find(m_buttonCodes.begin(), m_buttonCodes.end(), code);
    return found == m_buttonCodes.end() ? -1 : int(found - m_buttonCodes.begin());
}

void ControllerState::Fill(const libevdev* device, JoystickState& state) const {
    state.x = AxisPosition(device, ABS_X);
    state.y = AxisPosition(device, ABS_Y);
    // Cleared first, so released buttons and bytes beyond the device's buttons read 0.
    state.buttons.fill(0);
    // Capped so the loop never writes past the button bytes.
    const std::size_t shown = std::min<std::size_t>(m_buttonCodes.size(), kJoystickButtons);
    for (std::size_t i = 0; i < shown; ++i) {
        if (libevdev_get_event_value(device, EV_KEY, m_buttonCodes[i]) != 0) {
            state.buttons[i] = kJoystickPressed;
        }
    }
}

} // namespace platform::evdev
