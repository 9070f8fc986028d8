#pragma once
// Report descriptors of the virtual devices, as the real ones describe themselves.

#include <cstdint>
#include <vector>

namespace vdev {

// Report ID of every feature report of both devices.
constexpr uint8_t kFeatureReportId = 0x59;
// Report ID of the tracker's joystick input report: ID, X and Y as 16-bit little-endian values
// from 0 to 65535.
constexpr uint8_t kJoystickReportId = 0x01;
constexpr int kJoystickReportSize = 5;

// The tracker: a joystick application collection with absolute X and Y, and a vendor-defined
// feature report 0x59 of `featureLength` bytes with its ID (2..4096).
std::vector<uint8_t> trackerDescriptor(int featureLength);
// The indicator, and the bootloader device: only the vendor-defined feature report 0x59.
std::vector<uint8_t> vendorDescriptor(int featureLength);

} // namespace vdev
