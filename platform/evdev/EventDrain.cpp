#include "platform/evdev/EventDrain.h"

#include <libevdev/libevdev.h>

#include <cerrno>

namespace platform::evdev {

int DrainEvents(const NextEvent& next, int maxEvents) {
    unsigned flags = LIBEVDEV_READ_FLAG_NORMAL;
    input_event event{};
    for (int read = 0; read < maxEvents; ++read) {
        const int status = next(flags, event);
        if (status == LIBEVDEV_READ_STATUS_SYNC) {
            // Normal mode: a SYN_DROPPED arrived, the kernel's buffer overflowed. Sync mode:
            // one event of the resynchronisation. Either way, go on reading the
            // resynchronisation until it is complete.
            flags = LIBEVDEV_READ_FLAG_SYNC;
        } else if (status == -EAGAIN) {
            if (flags != LIBEVDEV_READ_FLAG_SYNC) {
                return 0; // nothing more is waiting
            }
            flags = LIBEVDEV_READ_FLAG_NORMAL; // resynchronised; events may have come since
        } else if (status < 0) {
            return status;
        }
        // LIBEVDEV_READ_STATUS_SUCCESS: libevdev has taken the event into its state.
    }
    return 0;
}

bool ReadControllerState(const libevdev* device, const ControllerState& mapping,
                         const NextEvent& next, JoystickState& state, int* error,
                         PressMemory* presses) {
    const NextEvent noting = [&](unsigned flags, input_event& event) {
        const int status = next(flags, event);
        // The events of a resynchronisation (SYNC) are changes too: a button that went down
        // while the kernel's buffer overflowed is a press.
        if (presses &&
            (status == LIBEVDEV_READ_STATUS_SUCCESS || status == LIBEVDEV_READ_STATUS_SYNC)) {
            presses->Note(mapping, event);
        }
        return status;
    };
    const int result = DrainEvents(noting);
    if (error) {
        *error = result;
    }
    if (result != 0) {
        return false;
    }
    mapping.Fill(device, state);
    if (presses) {
        presses->Show(state);
    }
    return true;
}

} // namespace platform::evdev
