#pragma once
// How a virtual HID device reaches the kernel: through /dev/uhid (UhidDevice) or as a USB gadget
// on a dummy USB controller (FfsDevice). Either way the kernel presents a HID device with a
// hidraw node and hands the feature requests on it back to this program to answer.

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
    uint16_t version = 0; // the USB device's bcdDevice
};

class HidTransport {
public:
    // Answer to a get-feature: the report's bytes (report ID first), or an errno-style error.
    struct GetAnswer {
        std::vector<uint8_t> bytes;
        int error = 0;
        bool silent = false; // give no answer at all: the host's request times out
        // Answer only when answerHeld() is called, or after a while short of the host's
        // timeout: the host's request waits meanwhile (a device slow to answer).
        bool held = false;
    };
    using GetFn = std::function<GetAnswer(uint8_t reportId)>;
    // Whether the device takes a set-feature of this report ID, before its data arrives: 0 or an
    // errno-style error (a USB device refuses it by stalling the control transfer).
    using AdmitFn = std::function<int(uint8_t reportId)>;
    // A set-feature the device took: the report as sent (report ID first).
    using SetFn = std::function<void(std::span<const uint8_t> report)>;
    struct Handlers {
        GetFn get;
        AdmitFn admit;
        SetFn set;
    };

    virtual ~HidTransport() = default;
    // Plugs the device in. False with `error` set when the kernel refused.
    virtual bool create(const UhidIdentity& identity, std::span<const uint8_t> descriptor,
                        Handlers handlers, std::string* error) = 0;
    // Takes the device off the bus (its nodes go away).
    virtual void destroy() = 0;
    virtual bool exists() const = 0;
    // Descriptors to watch for readability; empty when the device does not exist.
    virtual std::vector<int> fds() const = 0;
    // Handles whatever the kernel has for the device. False when the transport failed.
    virtual bool handleEvent() = 0;
    // Sends one input report (report ID first). False when it could not be sent.
    virtual bool sendInput(std::span<const uint8_t> report) = 0;

    // Whether the host has taken the device in since create(): its hidraw node is there and
    // udev has handled it. A device the kernel adds on the spot (uhid) is there at once.
    enum class Presence { Waiting, Present, Failed };
    virtual Presence presence() { return exists() ? Presence::Present : Presence::Failed; }

    // A held answer (GetAnswer::held). Transports that cannot hold a request answer it at once
    // and never hold one.
    virtual bool holding() const { return false; }
    // Sends the held answer now; false when none is held.
    virtual bool answerHeld() { return false; }
    // Held answers sent because nobody asked for them in time.
    virtual long heldAnswersTimedOut() const { return 0; }
};

} // namespace vdev
