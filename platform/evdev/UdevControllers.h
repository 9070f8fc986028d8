#pragma once
// Lists the game controllers' event nodes through libudev. Internal to the evdev backend.

#include "platform/joystick/JoystickSource.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace platform::evdev {

// What udev and sysfs tell about one joystick event node and the devices above it.
struct NodeFacts {
    QString devnode;          // e.g. /dev/input/event7
    bool onUsb = false;       // the input device sits on the USB bus (its id/bustype is 3)
    QString usbProduct;       // "product" of the USB device above it; empty when none
    uint16_t usbVendorId = 0; // idVendor / idProduct of that USB device
    uint16_t usbProductId = 0;
    QString inputName;          // "name" of the input device (what libevdev_get_name gives)
    uint16_t inputVendorId = 0; // id/vendor, id/product of the input device
    uint16_t inputProductId = 0;
};

// The controller as the program sees it: named by the USB product string, trimmed, as the HID
// side names the same device; by the input device's name where there is no USB product string
// (Bluetooth, virtual devices, or a USB device above an input device of another bus, e.g. a
// Bluetooth adapter). The identifiers are the input device's, which libevdev sees too; the USB
// device's only where the input device has none.
JoystickInfo DescribeController(const NodeFacts& facts);

// Orders device paths so that equal prefixes compare by their trailing number
// (/dev/input/event2 before /dev/input/event10); otherwise as strings.
bool DevicePathLess(const QString& a, const QString& b);

// Every event node that udev marks ID_INPUT_JOYSTICK=1, ordered by DevicePathLess. Empty when
// there is none or udev is unavailable; never fails otherwise.
std::vector<JoystickInfo> ScanControllers();

// True for an "event*" node name (the sysname udev reports).
bool IsEventNode(const char* sysname);

} // namespace platform::evdev
