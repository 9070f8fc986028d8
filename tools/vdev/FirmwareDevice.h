#pragma once
// A firmware model of the simulator presented to the kernel (on /dev/uhid or as a USB gadget):
// the wire side that SimDevice gives the simulated devices (report ID check, injected request
// failures, the pending reply), in front of the same firmware, but reached through the kernel's
// hidraw node.

#include "HidTransport.h"

#include "sim/Firmware.h"
#include "sim/SimHid.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace vdev {

class FirmwareDevice {
public:
    // `faults` outlives the device. `descriptor` must declare a feature report 0x59 of
    // `featureLength` bytes.
    FirmwareDevice(std::string role, UhidIdentity identity, std::vector<uint8_t> descriptor,
                   int featureLength, sim::Faults& faults, bool requestFaultsApply,
                   std::unique_ptr<HidTransport> transport);

    // Plugs the device in with a fresh firmware object (a power-up); false with `error` set
    // when the kernel refused.
    bool plug(std::unique_ptr<sim::Firmware> firmware, std::string* error);
    void unplug();
    bool plugged() const { return m_transport->exists(); }
    // Removes the device if unplugAfterGets ran out; true when it did.
    bool pullIfDue();
    HidTransport& transport() { return *m_transport; }
    const std::string& role() const { return m_role; }

    // What the last set-feature asked of the device besides answering; cleared when read.
    sim::Outcome takeOutcome();
    // Set-feature requests received, and when the last one arrived (steady clock).
    long setCount() const { return m_sets; }
    std::chrono::steady_clock::time_point lastSetAt() const { return m_lastSetAt; }
    // When the last set-centre request arrived (steady clock).
    std::chrono::steady_clock::time_point lastCentreAt() const { return m_lastCentreAt; }
    // Whether a get-feature came after the last set-centre request (its reply was read).
    bool centreReplyRead() const { return m_gets > m_getsAtLastCentre; }
    // Byte 3 of the last request received (the short command code).
    int lastCommand() const { return m_lastCommand; }
    // Keeps every set-feature report that arrives from now on, as it arrived (see wire()).
    void keepWire() { m_keepWire = true; }
    const std::vector<std::vector<uint8_t>>& wire() const { return m_wire; }
    // Leaves the bus right after answering `count` more get-feature requests (0: never), as a
    // device pulled out in the middle of an exchange; plugged() turns false at that moment.
    void unplugAfterGets(int count) { m_unplugAfterGets = count; }
    // The same after `count` more set-feature requests (in the middle of a write).
    void unplugAfterSets(int count) { m_unplugAfterSets = count; }
    // Leaves the next `count` get-feature requests unanswered (-1: all), as firmware that hangs.
    void silenceGets(int count) { m_silentGets = count; }
    // Get-feature requests left unanswered so far.
    long unanswered() const { return m_unanswered; }
    // Holds the answers to the next `count` get-feature requests until answerHeld() (or, over
    // USB, until shortly before the host would give up), as a device slow to answer.
    void holdGets(int count) { m_heldGets = count; }
    bool holding() const { return m_transport && m_transport->holding(); }
    bool answerHeld() { return m_transport && m_transport->answerHeld(); }
    long heldAnswersTimedOut() const {
        return m_transport ? m_transport->heldAnswersTimedOut() : 0;
    }

private:
    HidTransport::GetAnswer onGet(uint8_t reportId);
    int admitSet(uint8_t reportId);
    void onSet(std::span<const uint8_t> report);

    std::string m_role;
    UhidIdentity m_identity;
    std::vector<uint8_t> m_descriptor;
    int m_length;
    sim::Faults& m_faults;
    bool m_requestFaultsApply;
    std::unique_ptr<sim::Firmware> m_firmware;
    sim::PendingReply m_reply;
    sim::Outcome m_outcome = sim::Outcome::None;
    long m_sets = 0;
    int m_unplugAfterGets = 0;
    int m_unplugAfterSets = 0;
    int m_silentGets = 0;
    int m_heldGets = 0;
    long m_unanswered = 0;
    bool m_pulled = false; // unplugAfterGets ran out: removed once the answer is written
    int m_lastCommand = -1;
    std::chrono::steady_clock::time_point m_lastSetAt{};
    std::chrono::steady_clock::time_point m_lastCentreAt{};
    long m_gets = 0;
    long m_getsAtLastCentre = 0;
    bool m_keepWire = false;
    std::vector<std::vector<uint8_t>> m_wire;
    std::unique_ptr<HidTransport> m_transport; // last: leaves the kernel before the rest goes
};

} // namespace vdev
