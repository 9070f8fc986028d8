#pragma once
// A game controller from /dev/uinput, built with libevdev's uinput helpers: absolute X and Y and
// buttons from each range the program's button numbering covers.

#include <string>

struct libevdev;
struct libevdev_uinput;

namespace vdev {

class Gamepad {
public:
    Gamepad() = default;
    ~Gamepad();
    Gamepad(const Gamepad&) = delete;
    Gamepad& operator=(const Gamepad&) = delete;

    bool plug(const std::string& name, int vendorId, int productId, std::string* error);
    void unplug();
    bool plugged() const { return m_uinput != nullptr; }
    // Presses or releases the button with the evdev code `code`; false when it has no such
    // button or the write failed.
    bool setButton(unsigned code, bool pressed);
    // The event node of the device ("/dev/input/eventN"), empty while unplugged.
    std::string devnode() const;

private:
    libevdev* m_device = nullptr;
    libevdev_uinput* m_uinput = nullptr;
};

} // namespace vdev
