#pragma once
// One virtual HID device on /dev/uhid: the kernel presents it like a plugged-in device (a hid
// device, its hidraw node, input nodes for its input reports) and hands every get- and
// set-feature request on that node back to this program to answer.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vdev {

struct UhidIdentity {
    std::string name;    // the product name the kernel shows (HID_NAME, the input device's name)
    uint16_t bus = 0x03; // BUS_USB
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t version = 0;
};

class UhidDevice {
public:
    // Answer to a get-feature: the report's bytes (report ID first), or an errno-style error.
    struct GetAnswer {
        std::vector<uint8_t> bytes;
        int error = 0;
    };
    using GetFn = std::function<GetAnswer(uint8_t reportId)>;
    // A set-feature: the report as sent (report ID first); returns 0 or an errno-style error.
    using SetFn = std::function<int(std::span<const uint8_t> report)>;

    UhidDevice() = default;
    ~UhidDevice();
    UhidDevice(const UhidDevice&) = delete;
    UhidDevice& operator=(const UhidDevice&) = delete;

    // Opens /dev/uhid and creates the device. False with `error` set when either fails.
    bool create(const UhidIdentity& identity, std::span<const uint8_t> descriptor, GetFn onGet,
                SetFn onSet, std::string* error);
    // Removes the device from the kernel (its nodes go away) and closes the descriptor.
    void destroy();
    bool exists() const { return m_fd >= 0; }
    // Descriptor to watch for readability; -1 when the device does not exist.
    int fd() const { return m_fd; }
    // Reads and answers one event from the kernel. False when the descriptor failed.
    bool handleEvent();
    // Sends one input report (report ID first). False when the kernel refused it.
    bool sendInput(std::span<const uint8_t> report);
    // The kernel started the device, and a program has its hidraw or input node open.
    bool started() const { return m_started; }
    int openCount() const { return m_opened; }

private:
    int m_fd = -1;
    bool m_started = false;
    int m_opened = 0;
    GetFn m_onGet;
    SetFn m_onSet;
};

} // namespace vdev
