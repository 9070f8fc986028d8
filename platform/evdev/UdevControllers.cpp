/*
 * Finds joystick event nodes through libudev and turns each into a JoystickInfo. ScanControllers
 * enumerates the input subsystem's "event*" nodes marked ID_INPUT_JOYSTICK=1. factsOf gathers
 * NodeFacts from each node's input and USB parent devices, DescribeController chooses the name and
 * identifiers, and DevicePathLess orders the result. Every udev handle is released by a unique_ptr
 * whose deleter calls the matching unref.
 */
#include "platform/evdev/UdevControllers.h"

#include <libudev.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace platform::evdev {

namespace {

// The template argument is the libudev unref function itself, so one deleter type serves each
// handle kind.
template <auto Unref> struct UdevUnref {
    template <class T> void operator()(T* object) const { Unref(object); }
};
using UdevPtr = std::unique_ptr<udev, UdevUnref<udev_unref>>;
using EnumeratePtr = std::unique_ptr<udev_enumerate, UdevUnref<udev_enumerate_unref>>;
using DevicePtr = std::unique_ptr<udev_device, UdevUnref<udev_device_unref>>;

constexpr uint16_t kBusUsb = 0x03; // BUS_USB of <linux/input.h>

// A null parent and a missing attribute both give an empty string, so factsOf needs no checks when
// a parent device is absent.
QString sysattr(udev_device* device, const char* name) {
    const char* value = device ? udev_device_get_sysattr_value(device, name) : nullptr;
    return value ? QString::fromUtf8(value).trimmed() : QString();
}

// A 16-bit identifier as sysfs writes it (hexadecimal, e.g. "046d").
std::optional<uint16_t> hexAttr(udev_device* device, const char* name) {
    bool ok = false;
    const uint value = sysattr(device, name).toUInt(&ok, 16);
    // Text that is not hexadecimal, or a value above 0xFFFF such as "10000", gives nullopt, which
    // factsOf turns into 0.
    if (!ok || value > 0xFFFF) {
        return std::nullopt;
    }
    return uint16_t(value);
}

NodeFacts factsOf(udev_device* node, const char* devnode) {
    NodeFacts facts;
    facts.devnode = QString::fromUtf8(devnode);
    // The parents belong to the node's object; they are not unreferenced here.
    udev_device* input = udev_device_get_parent_with_subsystem_devtype(node, "input", nullptr);
    facts.inputName = sysattr(input, "name");
    facts.inputVendorId = hexAttr(input, "id/vendor").value_or(0);
    facts.inputProductId = hexAttr(input, "id/product").value_or(0);
    // An unreadable bustype makes the optional empty, and the comparison is then false, so the
    // device counts as not on USB.
    facts.onUsb = hexAttr(input, "id/bustype") == kBusUsb;
    udev_device* usb = udev_device_get_parent_with_subsystem_devtype(node, "usb", "usb_device");
    facts.usbProduct = sysattr(usb, "product");
    facts.usbVendorId = hexAttr(usb, "idVendor").value_or(0);
    facts.usbProductId = hexAttr(usb, "idProduct").value_or(0);
    return facts;
}

// The position where the trailing digits of `path` begin.
qsizetype trailingNumberStart(const QString& path) {
    // For "/dev/input/event12" this walks back over "12" and returns the index of the '1'; a path
    // with no trailing digits returns its own size.
    qsizetype start = path.size();
    while (start > 0 && path[start - 1].isDigit()) {
        --start;
    }
    return start;
}

} // namespace

JoystickInfo DescribeController(const NodeFacts& facts) {
    JoystickInfo info;
    info.instanceId = facts.devnode;
    // A USB product string made only of blanks falls back to the input name.
    const bool usbNamed = facts.onUsb && !facts.usbProduct.trimmed().isEmpty();
    info.productName = (usbNamed ? facts.usbProduct : facts.inputName).trimmed();
    // The identifiers are taken as a pair: if either input id is nonzero, both input ids are used.
    // The USB ids are used only when both input ids are zero and the device is on USB; otherwise
    // neither is set.
    if (facts.inputVendorId != 0 || facts.inputProductId != 0) {
        info.vendorId = facts.inputVendorId;
        info.productId = facts.inputProductId;
    } else if (facts.onUsb) {
        info.vendorId = facts.usbVendorId;
        info.productId = facts.usbProductId;
    }
    return info;
}

bool DevicePathLess(const QString& a, const QString& b) {
    const qsizetype aStart = trailingNumberStart(a);
    const qsizetype bStart = trailingNumberStart(b);
    // Example: event2 and event10 share the prefix "/dev/input/event", and one digit against two
    // puts event2 first, where a plain string compare would put event10 first. Equal digit counts
    // fall through to the string compare, which then orders by value.
    if (aStart < a.size() && bStart < b.size() &&
        QStringView(a).left(aStart) == QStringView(b).left(bStart)) {
        // Same prefix: the shorter number (no leading zeros in device names) is the smaller.
        const qsizetype aDigits = a.size() - aStart;
        const qsizetype bDigits = b.size() - bStart;
        if (aDigits != bDigits) {
            return aDigits < bDigits;
        }
    }
    return a < b;
}

bool IsEventNode(const char* sysname) {
    // Only the first five characters are compared, so any name beginning with "event" matches.
    return sysname && std::strncmp(sysname, "event", 5) == 0;
}

std::vector<JoystickInfo> ScanControllers() {
    std::vector<JoystickInfo> controllers;
    const UdevPtr context(udev_new());
    if (!context) {
        return controllers;
    }
    const EnumeratePtr enumerate(udev_enumerate_new(context.get()));
    if (!enumerate || udev_enumerate_add_match_subsystem(enumerate.get(), "input") < 0 ||
        udev_enumerate_add_match_sysname(enumerate.get(), "event*") < 0 ||
        udev_enumerate_add_match_property(enumerate.get(), "ID_INPUT_JOYSTICK", "1") < 0 ||
        udev_enumerate_scan_devices(enumerate.get()) < 0) {
        return controllers;
    }
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
        const DevicePtr node(
            udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
        const char* devnode = node ? udev_device_get_devnode(node.get()) : nullptr;
        if (!devnode) {
            continue; // gone since the enumeration
        }
        controllers.push_back(DescribeController(factsOf(node.get(), devnode)));
    }
    std::sort(controllers.begin(), controllers.end(),
              [](const JoystickInfo& a, const JoystickInfo& b) {
                  return DevicePathLess(a.instanceId, b.instanceId);
              });
    return controllers;
}

} // namespace platform::evdev
