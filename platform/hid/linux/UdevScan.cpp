/*
 * Builds the list of hidraw nodes from udev: scanHidrawNodes enumerates the hidraw subsystem, and
 * describe fills each node's path, vendor and product IDs, release number, product name and
 * feature report length. It reads these from the node's HID and USB parents and from its report
 * descriptor. Text from udev is parsed strictly by parseHex, so a malformed value leaves the field
 * untouched rather than holding a partial number. Each udev object created here is owned by a
 * unique_ptr that unreferences it, while parents looked up from a device are borrowed.
 */
#include "platform/hid/linux/UdevScan.h"

#include "platform/hid/linux/ReportDescriptor.h"

#include <QFile>
#include <QStringList>

#include <libudev.h>

#include <memory>
#include <span>

namespace platform::hidraw {

namespace {

// Lets unique_ptr call a libudev unref function, chosen at compile time, as its deleter, so each
// udev object is released on every return path.
template <auto Unref> struct UdevUnref {
    template <class T> void operator()(T* object) const { Unref(object); }
};
using UdevPtr = std::unique_ptr<udev, UdevUnref<udev_unref>>;
using EnumeratePtr = std::unique_ptr<udev_enumerate, UdevUnref<udev_enumerate_unref>>;
using DevicePtr = std::unique_ptr<udev_device, UdevUnref<udev_device_unref>>;

// Report descriptors are at most 4096 bytes (the kernel's HID_MAX_DESCRIPTOR_SIZE); reading a
// little more costs nothing and shows a longer one as it is.
constexpr qint64 kMaxDescriptorRead = 65536;

// Exactly 1..maxDigits hexadecimal digits (maxDigits <= 8), nothing else.
std::optional<uint32_t> parseHex(const QString& text, int maxDigits) {
    if (text.isEmpty() || text.size() > maxDigits) {
        return std::nullopt;
    }
    uint32_t value = 0;
    for (const QChar c : text) {
        // Lowercasing first makes the match case-insensitive; any other character gives -1 and
        // rejects the whole text.
        const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
        if (digit < 0) {
            return std::nullopt;
        }
        // Example: "1a" gives 1, then 1<<4|10 = 26; the limit of 8 digits keeps the value within
        // 32 bits.
        value = value << 4 | uint32_t(digit);
    }
    return value;
}

QString property(udev_device* device, const char* name) {
    const char* value = device ? udev_device_get_property_value(device, name) : nullptr;
    return value ? QString::fromUtf8(value) : QString();
}

QString sysattr(udev_device* device, const char* name) {
    const char* value = device ? udev_device_get_sysattr_value(device, name) : nullptr;
    return value ? QString::fromUtf8(value) : QString();
}

int featureLengthAt(const QString& descriptorPath) {
    QFile file(descriptorPath);
    // A descriptor that cannot be opened counts as having no feature report, so the length is 0.
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray bytes = file.read(kMaxDescriptorRead);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    return summarizeReportDescriptor(std::span(data, std::size_t(bytes.size())))
        .featureReportLength;
}

// The release number of a HID device that has no USB parent (uhid, Bluetooth): the kernel gives
// it to the input devices made from the HID device's input reports, as their id/version. None
// when the HID device has no input device.
std::optional<uint16_t> inputVersion(udev_device* hid) {
    if (!hid) {
        return std::nullopt;
    }
    const EnumeratePtr enumerate(udev_enumerate_new(udev_device_get_udev(hid)));
    if (!enumerate || udev_enumerate_add_match_parent(enumerate.get(), hid) < 0 ||
        udev_enumerate_add_match_subsystem(enumerate.get(), "input") < 0 ||
        udev_enumerate_scan_devices(enumerate.get()) < 0) {
        return std::nullopt;
    }
    udev_list_entry* entry = nullptr;
    // Returns the first input child whose id/version parses; children without a usable one are
    // skipped.
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
        const DevicePtr input(udev_device_new_from_syspath(udev_device_get_udev(hid),
                                                           udev_list_entry_get_name(entry)));
        if (const auto version = parseBcdDevice(sysattr(input.get(), "id/version"))) {
            return version;
        }
    }
    return std::nullopt;
}

std::optional<HidrawNode> describe(udev_device* hidraw) {
    const char* devnode = udev_device_get_devnode(hidraw);
    if (!devnode) {
        return std::nullopt;
    }
    HidrawNode node;
    node.path = QString::fromUtf8(devnode);

    // The parents belong to the child device; they are not unreferenced here.
    udev_device* hid = udev_device_get_parent_with_subsystem_devtype(hidraw, "hid", nullptr);
    // HID_ID must have three colon-separated hex fields, of which only the second and third are
    // kept; a value that does not parse leaves both IDs untouched.
    if (const auto id = parseHidId(property(hid, "HID_ID"))) {
        node.attributes.vendorId = id->vendorId;
        node.attributes.productId = id->productId;
    }
    udev_device* usb = udev_device_get_parent_with_subsystem_devtype(hidraw, "usb", "usb_device");
    // A USB parent's bcdDevice wins; inputVersion is consulted only when there is no such parent
    // or its value does not parse.
    if (const auto bcd = parseBcdDevice(sysattr(usb, "bcdDevice"))) {
        node.attributes.release = *bcd;
    } else if (const auto version = inputVersion(hid)) {
        node.attributes.release = *version;
    }
    node.productName = sysattr(usb, "product");
    // Falls back to the kernel's HID_NAME when there is no USB parent or its product string is
    // empty.
    if (node.productName.isEmpty()) {
        node.productName = property(hid, "HID_NAME");
    }
    node.featureReportLength = featureLengthAt(QString::fromUtf8(udev_device_get_syspath(hidraw)) +
                                               QStringLiteral("/device/report_descriptor"));
    return node;
}

} // namespace

std::optional<HidId> parseHidId(const QString& text) {
    const QStringList fields = text.trimmed().split(u':');
    // Example: "0003:0000046D:0000C52B" gives vendor 0x046D and product 0xC52B; each field may
    // have up to 8 digits, but vendor and product must fit in 16 bits.
    if (fields.size() != 3 || !parseHex(fields[0], 8)) {
        return std::nullopt;
    }
    const auto vendor = parseHex(fields[1], 8);
    const auto product = parseHex(fields[2], 8);
    if (!vendor || !product || *vendor > 0xFFFF || *product > 0xFFFF) {
        return std::nullopt;
    }
    return HidId{uint16_t(*vendor), uint16_t(*product)};
}

std::optional<uint16_t> parseBcdDevice(const QString& text) {
    const auto value = parseHex(text.trimmed(), 4);
    if (!value) {
        return std::nullopt;
    }
    return uint16_t(*value);
}

std::vector<HidrawNode> scanHidrawNodes() {
    std::vector<HidrawNode> nodes;
    const UdevPtr context(udev_new());
    // A failed udev context or enumeration yields an empty list, which looks the same as having no
    // devices.
    if (!context) {
        return nodes;
    }
    const EnumeratePtr enumerate(udev_enumerate_new(context.get()));
    if (!enumerate || udev_enumerate_add_match_subsystem(enumerate.get(), "hidraw") < 0 ||
        udev_enumerate_scan_devices(enumerate.get()) < 0) {
        return nodes;
    }
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
        const DevicePtr device(
            udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
        if (!device) {
            continue; // gone since the enumeration
        }
        if (auto node = describe(device.get())) {
            nodes.push_back(std::move(*node));
        }
    }
    return nodes;
}

} // namespace platform::hidraw
