#pragma once
// libevdev devices built in memory for the tests: the codes a controller has, its axis ranges,
// and the values the kernel would have reported.

#include "platform/evdev/EvdevJoystick.h"

#include <libevdev/libevdev.h>

#include <initializer_list>
#include <vector>

namespace evdevtest {

struct Axis {
    unsigned code;
    int minimum;
    int maximum;
    int value;
};

// A device with the given axes and key codes, all keys released; vendor and product as given.
platform::evdev::LibevdevPtr MakeDevice(const std::vector<Axis>& axes,
                                        const std::vector<unsigned>& keys, uint16_t vendor = 0x1234,
                                        uint16_t product = 0x5678);

// Key codes first … last, inclusive.
std::vector<unsigned> CodeRange(unsigned first, unsigned last);

// Applies an event to the device's state as libevdev does when it reads one.
void Apply(libevdev* device, const input_event& event);

input_event Event(unsigned type, unsigned code, int value);

} // namespace evdevtest
