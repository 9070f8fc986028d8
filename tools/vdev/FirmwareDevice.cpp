/*
 * Puts a simulator firmware object behind a HID transport and answers the transport's
 * feature-report requests. plug hands the transport three callbacks bound to this object. onGet
 * answers a get-feature from the pending reply, padded to the report length. admitSet decides
 * whether a set-feature is taken before its data is read. onSet passes the padded report to the
 * firmware, which fills the pending reply and may return an outcome that is kept until
 * takeOutcome. Counters set from outside silence, hold or cut off requests, and a cut-off takes
 * effect only when pullIfDue runs.
 */
#include "FirmwareDevice.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

namespace vdev {

FirmwareDevice::FirmwareDevice(std::string role, UhidIdentity identity,
                               std::vector<uint8_t> descriptor, int featureLength,
                               sim::Faults& faults, bool requestFaultsApply,
                               std::unique_ptr<HidTransport> transport)
    : m_role(std::move(role)), m_identity(std::move(identity)), m_descriptor(std::move(descriptor)),
      m_length(featureLength), m_faults(faults), m_requestFaultsApply(requestFaultsApply),
      m_transport(std::move(transport)) {}

bool FirmwareDevice::plug(std::unique_ptr<sim::Firmware> firmware, std::string* error) {
    m_firmware = std::move(firmware);
    m_reply.clear();
    m_outcome = sim::Outcome::None;
    // The callbacks capture this, so the transport must not call them after this object is gone;
    // m_transport is declared last, so it is destroyed first.
    HidTransport::Handlers handlers{[this](uint8_t id) { return onGet(id); },
                                    [this](uint8_t id) { return admitSet(id); },
                                    [this](std::span<const uint8_t> report) { onSet(report); }};
    return m_transport->create(m_identity, m_descriptor, std::move(handlers), error);
}

void FirmwareDevice::unplug() {
    // Clears any scheduled pull and both countdowns, so the next plug starts with none pending.
    m_pulled = false;
    m_unplugAfterGets = 0;
    m_unplugAfterSets = 0;
    m_transport->destroy();
}

sim::Outcome FirmwareDevice::takeOutcome() {
    return std::exchange(m_outcome, sim::Outcome::None);
}

HidTransport::GetAnswer FirmwareDevice::onGet(uint8_t reportId) {
    HidTransport::GetAnswer answer;
    if (m_silentGets != 0) {
        // A count of -1 stays at -1, since max(-1, -2) is -1, so every request goes unanswered; 2
        // becomes 1 and then 0. Silenced requests do not add to m_gets.
        m_silentGets = std::max(-1, m_silentGets - 1);
        ++m_unanswered;
        answer.silent = true;
        return answer;
    }
    ++m_gets;
    if (reportId != sim::proto::kReportId) {
        answer.error = EPIPE; // the device knows no other feature report
        return answer;
    }
    // Both failures return before m_reply.advance(), so a retried get-feature meets the same reply
    // entry.
    if (m_requestFaultsApply && sim::takeFault(m_faults.getFails)) {
        answer.error = EIO;
        return answer;
    }
    const sim::PendingReply::Entry* entry = m_reply.current();
    if (entry != nullptr && entry->followUp && sim::takeFault(m_faults.followUpFails)) {
        answer.error = EIO;
        return answer;
    }
    // The answer always has m_length bytes. For example, with m_length 65 and a 10-byte entry, the
    // first 10 bytes come from the entry and the rest stay as emptyReport made them; byte 0 is
    // then set to the report ID.
    answer.bytes = sim::emptyReport(std::size_t(m_length));
    if (entry != nullptr) {
        std::copy_n(entry->bytes.begin(), std::min(entry->bytes.size(), answer.bytes.size()),
                    answer.bytes.begin());
        answer.bytes[0] = sim::proto::kReportId;
    }
    m_reply.advance();
    // With a count of 1, this request sets m_pulled; the device is removed later, in pullIfDue,
    // after this answer has gone out.
    if (m_unplugAfterGets > 0 && --m_unplugAfterGets == 0) {
        m_pulled = true;
    }
    if (m_heldGets != 0) {
        // Same countdown as silenced requests, but a held answer has already advanced the reply
        // and counted in m_gets.
        m_heldGets = std::max(-1, m_heldGets - 1);
        answer.held = true;
    }
    return answer;
}

bool FirmwareDevice::pullIfDue() {
    // Reading the flag clears it, so each scheduled pull removes the device only once.
    if (!std::exchange(m_pulled, false)) {
        return false;
    }
    m_transport->destroy();
    return true;
}

int FirmwareDevice::admitSet(uint8_t reportId) {
    if (reportId != sim::proto::kReportId) {
        return EPIPE; // the device knows no other feature report
    }
    if (m_requestFaultsApply && sim::takeFault(m_faults.setFails)) {
        return EIO;
    }
    // Zero admits the request; any other value makes the transport refuse it.
    return 0;
}

void FirmwareDevice::onSet(std::span<const uint8_t> report) {
    m_lastSetAt = std::chrono::steady_clock::now();
    ++m_sets;
    if (m_keepWire) {
        m_wire.emplace_back(report.begin(), report.end());
    }
    if (m_unplugAfterSets > 0 && --m_unplugAfterSets == 0) {
        m_pulled = true;
    }
    if (report.size() != std::size_t(m_length)) {
        // A USB device would take the request as it comes; say so, since the program always
        // sends whole reports of the length the descriptor declares.
        std::fprintf(stderr, "vdev: %s: set-feature of %zu bytes, the report has %d\n",
                     m_role.c_str(), report.size(), m_length);
    }
    sim::Report received(report.begin(), report.end());
    // Padding or cutting to m_length gives the firmware a fixed-length report.
    received.resize(std::size_t(m_length), 0);
    m_lastCommand = received.size() > 3 ? received[3] : -1;
    if (received.size() > 3 && received[1] == sim::proto::kRequest &&
        received[2] == sim::proto::kShort && received[3] == sim::proto::kSetCentre) {
        m_lastCentreAt = m_lastSetAt;
        // Recording m_gets here lets centreReplyRead tell whether a get-feature came after this
        // request.
        m_getsAtLastCentre = m_gets;
    }
    const sim::Outcome outcome =
        m_firmware ? m_firmware->receive(received, m_reply) : sim::Outcome::None;
    // A None outcome leaves in place an earlier outcome that has not yet been taken.
    if (outcome != sim::Outcome::None) {
        m_outcome = outcome; // acted upon once the request is answered
    }
}

} // namespace vdev
