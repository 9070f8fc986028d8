#pragma once
// What the hidraw controller needs from the operating system, behind a small interface so the
// controller's bookkeeping can be exercised with scripted nodes. Internal to the backend.

#include "platform/hid/HidController.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::hidraw {

// One hidraw node as a scan found it.
struct HidrawNode {
    QString path;        // devnode, e.g. "/dev/hidraw3"; the key that identifies the device
    QString productName; // USB "product" string, else the kernel's HID_NAME
    HidAttributes attributes;
    int featureReportLength = 0; // from the report descriptor; 0 when it has no feature report
};

// Two scans saw the same device: same node and same identity. A node whose identity changed
// was re-used by another device between the scans.
bool sameDevice(const HidrawNode& a, const HidrawNode& b);

// Orders paths with their digit runs compared as numbers, so /dev/hidraw2 sorts before
// /dev/hidraw10. A strict weak ordering; paths equal as numbers fall back to plain comparison.
bool naturalPathLess(const QString& a, const QString& b);

// An open device. Destroying it closes the device.
class HidrawHandle {
public:
    virtual ~HidrawHandle() = default;
    // Get-feature with buffer[0] as the report ID. Writes at most `size` bytes; returns the
    // number of bytes the device delivered, or -errno.
    virtual long getFeature(uint8_t* buffer, std::size_t size) = 0;
    // Set-feature of `size` bytes; returns the number of bytes written, or -errno.
    virtual long sendFeature(const uint8_t* buffer, std::size_t size) = 0;
    // Whether a request may wait in the kernel for long (a USB device's control transfer that
    // times out): such requests run off the Qt thread while it handles its events.
    virtual bool mayBlock() const { return false; }

    // Held by the thread that runs a request on this handle, for the length of that request:
    // the device library's handles are not safe for two requests at once (a feature request
    // frees the handle's error text first), and a command must not land inside another's
    // exchange with the kernel. A request made while another is in flight (the exit's off
    // command while the requests' thread still waits for a reply) waits for it.
    std::mutex& requestTurn() { return m_requestTurn; }
    // Called on the thread of a request that has to wait for the one in flight, before it waits.
    virtual void waitingForTurn() {}

private:
    std::mutex m_requestTurn;
};

struct OpenResult {
    std::unique_ptr<HidrawHandle> handle; // null when the open failed
    int error = 0;                        // errno-style reason when it failed
    QString message;                      // for the user: path, reason and, where it helps, a fix
};

class HidrawSystem {
public:
    virtual ~HidrawSystem() = default;
    // Every hidraw node present now, in any order.
    virtual std::vector<HidrawNode> scan() = 0;
    virtual OpenResult open(const QString& path) = 0;
};

} // namespace platform::hidraw
