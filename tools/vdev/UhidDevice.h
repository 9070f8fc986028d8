#pragma once
// One virtual HID device on /dev/uhid: the kernel presents it like a plugged-in device (a hid
// device, its hidraw node, input nodes for its input reports) and hands every get- and
// set-feature request on that node back to this program to answer.

#include "HidTransport.h"

namespace vdev {

class UhidDevice : public HidTransport {
public:
    UhidDevice() = default;
    ~UhidDevice() override;
    UhidDevice(const UhidDevice&) = delete;
    UhidDevice& operator=(const UhidDevice&) = delete;

    // Opens /dev/uhid and creates the device. False with `error` set when either fails.
    bool create(const UhidIdentity& identity, std::span<const uint8_t> descriptor,
                Handlers handlers, std::string* error) override;
    // Removes the device from the kernel (its nodes go away) and closes the descriptor.
    void destroy() override;
    bool exists() const override { return m_fd >= 0; }
    std::vector<int> fds() const override;
    // Reads and answers one event from the kernel. False when the descriptor failed.
    bool handleEvent() override;
    // Sends one input report (report ID first). False when the kernel refused it.
    bool sendInput(std::span<const uint8_t> report) override;
    // The kernel started the device, and a program has its hidraw or input node open.
    bool started() const { return m_started; }
    int openCount() const { return m_opened; }

private:
    int m_fd = -1;
    bool m_started = false;
    int m_opened = 0;
    Handlers m_handlers;
};

} // namespace vdev
