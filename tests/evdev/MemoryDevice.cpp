/*
 * Builds libevdev devices in memory, with no file behind them, from given axes and key codes, and
 * supplies events and a way to apply them to a device's values, so tests can take the kernel's
 * place and libevdev's reading. MakeDevice comes first; Event and Apply then move the device's
 * state as reads would.
 */
#include "MemoryDevice.h"

#include <gtest/gtest.h>

namespace evdevtest {

platform::evdev::LibevdevPtr MakeDevice(const std::vector<Axis>& axes,
                                        const std::vector<unsigned>& keys, uint16_t vendor,
                                        uint16_t product) {
    platform::evdev::LibevdevPtr device(libevdev_new());
    libevdev_set_name(device.get(), "Test Controller");
    libevdev_set_id_vendor(device.get(), vendor);
    libevdev_set_id_product(device.get(), product);
    for (const Axis& axis : axes) {
        input_absinfo info{};
        info.minimum = axis.minimum;
        info.maximum = axis.maximum;
        info.value = axis.value;
        // EXPECT, not ASSERT: gtest's ASSERT can only return from a void function.
        EXPECT_EQ(libevdev_enable_event_code(device.get(), EV_ABS, axis.code, &info), 0);
    }
    for (const unsigned key : keys) {
        EXPECT_EQ(libevdev_enable_event_code(device.get(), EV_KEY, key, nullptr), 0);
    }
    return device;
}

std::vector<unsigned> CodeRange(unsigned first, unsigned last) {
    std::vector<unsigned> codes;
    // Empty when first is greater than last.
    for (unsigned code = first; code <= last; ++code) {
        codes.push_back(code);
    }
    return codes;
}

void Apply(libevdev* device, const input_event& event) {
    // Only key and axis events carry a value the device keeps; SYN and other events change
    // nothing.
    if (event.type == EV_KEY || event.type == EV_ABS) {
        ASSERT_EQ(libevdev_set_event_value(device, event.type, event.code, event.value), 0);
    }
}

input_event Event(unsigned type, unsigned code, int value) {
    input_event event{};
    event.type = uint16_t(type);
    event.code = uint16_t(code);
    event.value = value;
    return event;
}

} // namespace evdevtest
