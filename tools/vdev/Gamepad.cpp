/*
 * Creates and removes a game controller through libevdev's uinput helpers. plug describes a USB
 * device with the given IDs, X and Y axes from -32768 to 32767 and the keys in kButtons, and then
 * has libevdev create the uinput node from that description. setButton writes key events to the
 * node. unplug frees both handles, and both plug and the destructor call it first.
 */
#include "Gamepad.h"

#include <cerrno>
#include <cstring>

#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>

namespace vdev {

namespace {

// The ranges the program numbers: the joystick and gamepad buttons, a few beyond them
// (BTN_TRIGGER_HAPPY), and the "misc" buttons numbered after them.
constexpr unsigned kButtons[] = {
    BTN_TRIGGER, BTN_THUMB,  BTN_SOUTH, BTN_EAST,           BTN_NORTH,          BTN_WEST, BTN_TL,
    BTN_TR,      BTN_SELECT, BTN_START, BTN_TRIGGER_HAPPY1, BTN_TRIGGER_HAPPY2, BTN_0,    BTN_1};

} // namespace

Gamepad::~Gamepad() {
    unplug();
}

bool Gamepad::plug(const std::string& name, int vendorId, int productId, std::string* error) {
    // Replugging removes the previous device first, so neither handle leaks.
    unplug();
    m_device = libevdev_new();
    libevdev_set_name(m_device, name.c_str());
    libevdev_set_id_bustype(m_device, BUS_USB);
    libevdev_set_id_vendor(m_device, vendorId);
    libevdev_set_id_product(m_device, productId);
    libevdev_set_id_version(m_device, 0x0100);
    input_absinfo axis{};
    axis.minimum = -32768;
    axis.maximum = 32767;
    libevdev_enable_event_type(m_device, EV_ABS);
    libevdev_enable_event_code(m_device, EV_ABS, ABS_X, &axis);
    libevdev_enable_event_code(m_device, EV_ABS, ABS_Y, &axis);
    libevdev_enable_event_type(m_device, EV_KEY);
    for (const unsigned code : kButtons) {
        libevdev_enable_event_code(m_device, EV_KEY, code, nullptr);
    }
    // In managed mode libevdev opens and closes /dev/uinput itself.
    const int result =
        libevdev_uinput_create_from_device(m_device, LIBEVDEV_UINPUT_OPEN_MANAGED, &m_uinput);
    if (result != 0) {
        *error = std::string("cannot create the uinput device: ") + std::strerror(-result);
        m_uinput = nullptr;
        unplug();
        return false;
    }
    return true;
}

void Gamepad::unplug() {
    if (m_uinput) {
        libevdev_uinput_destroy(m_uinput);
        m_uinput = nullptr;
    }
    if (m_device) {
        libevdev_free(m_device);
        m_device = nullptr;
    }
}

bool Gamepad::setButton(unsigned code, bool pressed) {
    // Only the codes enabled in plug are accepted; others return false without writing.
    if (!m_uinput || !libevdev_has_event_code(m_device, EV_KEY, code)) {
        return false;
    }
    // The SYN_REPORT ends the event frame, and readers apply the key change only once it arrives.
    return libevdev_uinput_write_event(m_uinput, EV_KEY, code, pressed ? 1 : 0) == 0 &&
           libevdev_uinput_write_event(m_uinput, EV_SYN, SYN_REPORT, 0) == 0;
}

std::string Gamepad::devnode() const {
    const char* node = m_uinput ? libevdev_uinput_get_devnode(m_uinput) : nullptr;
    return node ? node : "";
}

} // namespace vdev
