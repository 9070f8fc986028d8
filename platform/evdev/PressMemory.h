#pragma once
// Presses taken from a controller's event stream, so that a button pressed and released
// between two reads (while the program was busy) is still seen: the device's current values
// alone would show it released both times.

#include "platform/evdev/ControllerState.h"

#include <array>

struct input_event;

namespace platform::evdev {

class PressMemory {
public:
    // Notes one event read from the device: a button of `mapping` going down (value 1; a
    // key's auto-repeat, value 2, is no new press). Other events are ignored.
    void Note(const ControllerState& mapping, const input_event& event);

    // Adjusts `state`, just filled from the device's current values, so that every press noted
    // since the last call shows: a button the reader last saw released shows pressed this
    // once; one the reader last saw pressed shows released now and its new press is kept for
    // the next read (Waiting() then holds). Remembers what it showed.
    void Show(JoystickState& state);

    // A press is kept for the next read.
    bool Waiting() const;

    // Forgets everything: the device was opened anew.
    void Clear();

private:
    std::array<bool, kJoystickButtons> unread_{}; // went down since the last Show
    std::array<bool, kJoystickButtons> shown_{};  // shown pressed by the last Show
};

} // namespace platform::evdev
