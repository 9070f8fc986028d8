// Items as in the USB HID device class definition 1.11, section 6.2.2: a prefix byte (tag, type,
// size), then 0, 1, 2 or 4 data bytes little endian.
#include "Descriptors.h"

#include <initializer_list>

namespace vdev {

namespace {

void add(std::vector<uint8_t>& out, std::initializer_list<uint8_t> bytes) {
    out.insert(out.end(), bytes);
}

// Vendor page 0xFF00, usage 1; report 0x59 with featureLength - 1 data bytes.
void addFeatureReport(std::vector<uint8_t>& out, int featureLength) {
    const auto count = uint16_t(featureLength - 1);
    add(out, {0x06, 0x00, 0xFF,                                 // Usage Page (Vendor 0xFF00)
              0x85, kFeatureReportId,                           // Report ID
              0x09, 0x01,                                       // Usage (1)
              0x15, 0x00,                                       // Logical Minimum (0)
              0x26, 0xFF, 0x00,                                 // Logical Maximum (255)
              0x75, 0x08,                                       // Report Size (8)
              0x96, uint8_t(count & 0xFF), uint8_t(count >> 8), // Report Count
              0xB1, 0x02});                                     // Feature (Data, Var, Abs)
}

} // namespace

std::vector<uint8_t> trackerDescriptor(int featureLength) {
    std::vector<uint8_t> out;
    add(out, {0x05, 0x01,              // Usage Page (Generic Desktop)
              0x09, 0x04,              // Usage (Joystick)
              0xA1, 0x01,              // Collection (Application)
              0x85, kJoystickReportId, //   Report ID
              0x09, 0x01,              //   Usage (Pointer)
              0xA1, 0x00,              //   Collection (Physical)
              0x09, 0x30,
              0x09, 0x31, //     Usage (X), Usage (Y)
              0x15, 0x00, //     Logical Minimum (0)
              0x27, 0xFF,
              0xFF, 0x00,
              0x00, //     Logical Maximum (65535)
              0x75, 0x10,
              0x95, 0x02, //     Report Size (16), Report Count (2)
              0x81, 0x02, //     Input (Data, Var, Abs)
              0xC0});     //   End Collection
    addFeatureReport(out, featureLength);
    out.push_back(0xC0); // End Collection
    return out;
}

std::vector<uint8_t> vendorDescriptor(int featureLength) {
    std::vector<uint8_t> out;
    add(out, {0x06, 0x00, 0xFF, // Usage Page (Vendor 0xFF00)
              0x09, 0x01,       // Usage (1)
              0xA1, 0x01});     // Collection (Application)
    addFeatureReport(out, featureLength);
    out.push_back(0xC0); // End Collection
    return out;
}

} // namespace vdev
