#pragma once
// Taking in the events waiting on an evdev device, split from the file descriptor so that the
// loop (resynchronising after SYN_DROPPED, stopping on a lost device) can be fed by a test.

#include "platform/evdev/ControllerState.h"
#include "platform/evdev/PressMemory.h"

#include <functional>

struct input_event;

namespace platform::evdev {

// One read step with libevdev_next_event's contract: `flags` are LIBEVDEV_READ_FLAG_*; returns
// LIBEVDEV_READ_STATUS_SUCCESS or _SYNC with `event` filled, -EAGAIN when nothing is waiting,
// or another negative errno (-ENODEV once the device is unplugged).
using NextEvent = std::function<int(unsigned flags, input_event& event)>;

// Events taken in by one DrainEvents at most, so that a device flooding events cannot hold the
// event loop; what is left keeps its descriptor readable and is taken in next time.
constexpr int kMaxEventsPerDrain = 4096;

// Reads events until none is waiting (or `maxEvents` were read). After a SYN_DROPPED it reads
// the resynchronisation in sync mode until it ends, then goes on normally. Returns 0 when
// everything waiting was taken in, else the negative errno that stopped the reading; the
// events read before that have still been taken in.
int DrainEvents(const NextEvent& next, int maxEvents = kMaxEventsPerDrain);

// Drains the waiting events of `device` through `next`, then fills `state` from its current
// values. With `presses`, every button press among the events is noted there and shown in
// `state` (PressMemory::Show), so that a quick press and release between two reads counts.
// False, with `state` untouched, when the reading failed (`*error` then holds the negative
// errno, if `error` is given); the presses read before the failure stay noted.
bool ReadControllerState(const libevdev* device, const ControllerState& mapping,
                         const NextEvent& next, JoystickState& state, int* error = nullptr,
                         PressMemory* presses = nullptr);

} // namespace platform::evdev
