/*
 * Makes sure a polling reader never misses a key-down event. Note sets unread_ for each button
 * that went down. Show is called after each fill from the device: it folds those presses into the
 * state and records in shown_ what the reader was given, so a press that comes while a button is
 * still shown pressed is held back one read.
 */
#include "platform/evdev/PressMemory.h"

#include <libevdev/libevdev.h>

#include <algorithm>

namespace platform::evdev {

void PressMemory::Note(const ControllerState& mapping, const input_event& event) {
    if (event.type != EV_KEY || event.value != 1) {
        return;
    }
    const int index = mapping.ButtonIndex(event.code);
    // Codes the mapping places outside 0..kJoystickButtons-1 are dropped rather than indexed.
    if (index >= 0 && index < kJoystickButtons) {
        unread_[std::size_t(index)] = true;
    }
}

void PressMemory::Show(JoystickState& state) {
    for (std::size_t b = 0; b < state.buttons.size(); ++b) {
        if (unread_[b]) {
            if (shown_[b]) {
                // The reader must see the release first, or it would take two presses for one.
                state.buttons[b] = 0;
            } else {
                state.buttons[b] = kJoystickPressed;
                unread_[b] = false;
            }
        }
        shown_[b] = state.buttons[b] != 0;
    }
}

bool PressMemory::Waiting() const {
    return std::find(unread_.begin(), unread_.end(), true) != unread_.end();
}

void PressMemory::Clear() {
    unread_ = {};
    shown_ = {};
}

} // namespace platform::evdev
