#pragma once
// One virtual HID device as a real USB device: a configfs gadget on a dummy USB controller
// (dummy_hcd) whose one interface is a FunctionFS function served by this program. The guest's
// own USB host enumerates it and usbhid drives it: feature reports travel as control transfers
// on ep0 (GET_REPORT/SET_REPORT, answered here), input reports on an interrupt IN endpoint.
//
// FunctionFS rather than the kernel's HID function: it hands every class request to user space
// with its data stage, of any length, so both the 65- and the 10-byte feature reports fit and a
// GET_REPORT is answered from the firmware model (the HID function of Linux 6.1 answers a
// GET_REPORT with zeros, and later ones carry at most 64 bytes).

#include "HidTransport.h"
#include "UsbGadget.h"

#include <chrono>
#include <cstdint>
#include <linux/aio_abi.h>
#include <linux/usb/ch9.h>

namespace vdev {

class FfsDevice : public HidTransport {
public:
    // `name`: the gadget's name; `udc`: the dummy controller it plugs into ("dummy_udc.N").
    FfsDevice(std::string name, const std::string& udc);
    ~FfsDevice() override;

    bool create(const UhidIdentity& identity, std::span<const uint8_t> descriptor,
                Handlers handlers, std::string* error) override;
    // Detaches the gadget from its controller: a USB disconnect, whatever is in flight.
    void destroy() override;
    bool exists() const override { return m_ep0 >= 0; }
    std::vector<int> fds() const override;
    bool handleEvent() override;
    // Queues the report on the interrupt IN endpoint; the latest one waits while the host has
    // not configured the device or has not yet taken the one before.
    bool sendInput(std::span<const uint8_t> report) override;
    // Present once the host has enumerated the device (its ep0 requests are answered from the
    // program's loop meanwhile) and udev has handled its hidraw node; Failed after a minute.
    Presence presence() override;
    bool holding() const override { return m_holding; }
    bool answerHeld() override;
    long heldAnswersTimedOut() const override { return m_heldTimedOut; }

private:
    bool writeDescriptors(std::string* error);
    void handleSetup(const usb_ctrlrequest& setup);
    void stall(const usb_ctrlrequest& setup);
    void answerIn(const usb_ctrlrequest& setup, const std::vector<uint8_t>& bytes);
    void submitInput();
    void closeAll();

    UsbGadget m_gadget;
    std::string m_hostDir;     // the host side of the gadget's controller, in sysfs
    std::string m_nodePattern; // the device's hidraw node under m_hostDir
    bool m_present = false;
    std::chrono::steady_clock::time_point m_presentBy{};
    std::vector<uint8_t> m_descriptor;
    Handlers m_handlers;
    int m_ep0 = -1;
    int m_ep1 = -1;
    int m_done = -1;  // eventfd: the interrupt IN transfer completed
    int m_quiet = -1; // timerfd: ends a request left unanswered or held on purpose
    aio_context_t m_aio = 0;
    bool m_enabled = false; // the host has configured the device
    bool m_inFlight = false;
    bool m_silent = false;  // a request is left unanswered; ep0 is not read until m_quiet fires
    bool m_holding = false; // a GET_REPORT's answer is held; ep0 is not read meanwhile
    usb_ctrlrequest m_heldSetup{};
    std::vector<uint8_t> m_heldBytes;
    long m_heldTimedOut = 0;
    std::vector<uint8_t> m_pending; // the next input report, empty when none
    std::vector<uint8_t> m_sending; // the report of the transfer in flight
};

} // namespace vdev
