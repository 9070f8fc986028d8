/*
 * Gives one simulated device its wire behaviour: each get or set runs through argument, check-out,
 * unplug, length and report-ID checks, then the armed faults in the host's shared Faults, before
 * it answers from the pending reply or hands the report to the firmware, which replaces that
 * reply. Every request, failed or not, goes into the host's wire log and ends with changed(). A
 * set's firmware outcome reaches the host only after its record is logged.
 */
#include "sim/SimDevice.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sim {

// These names also build the device path and WireRecord::device; a value outside the four kinds
// gives "unknown".
QString kindName(DeviceKind kind) {
    switch (kind) {
    case DeviceKind::Tracker:
        return QStringLiteral("tracker");
    case DeviceKind::Indicator:
        return QStringLiteral("indicator");
    case DeviceKind::Unrelated:
        return QStringLiteral("unrelated");
    case DeviceKind::Boot:
        return QStringLiteral("boot");
    }
    return QStringLiteral("unknown");
}

// Serial 3 of the tracker gives "sim:tracker/3", so a device plugged in again under a new serial
// shows a new path.
SimDevice::SimDevice(DeviceKind kind, DeviceIdentity identity, int serial, DeviceHost& host,
                     std::unique_ptr<Firmware> firmware)
    : kind_(kind), identity_(std::move(identity)), serial_(serial),
      path_(QStringLiteral("sim:%1/%2").arg(kindName(kind)).arg(serial)), host_(host),
      firmware_(std::move(firmware)) {}

SimDevice::~SimDevice() = default;

platform::HidAttributes SimDevice::attributes() const {
    return {identity_.vendorId, identity_.productId, identity_.release};
}

int SimDevice::featureReportLength() const {
    return host_.reportLength(kind_);
}

namespace {

// Damages a report as a one-report byte fault says; false for the faults that are not about
// the report's bytes.
bool damageReport(ReportFault fault, std::span<uint8_t> report) {
    // Writes the two bytes only when both fit, so a report too short for a field is left as it is.
    const auto put = [&](std::size_t at, uint8_t low, uint8_t high) {
        if (at + 1 < report.size()) {
            report[at] = low;
            report[at + 1] = high;
        }
    };
    switch (fault) {
    case ReportFault::WrongHeader:
        if (report.size() > 1)
            report[1] = 0x00;
        return true;
    case ReportFault::WrongCrc:
        // XOR with 0x5A always changes both CRC bytes, whatever they held.
        if (report.size() > 8)
            put(7, static_cast<uint8_t>(report[7] ^ 0x5A), static_cast<uint8_t>(report[8] ^ 0x5A));
        return true;
    case ReportFault::ZeroLength:
        put(3, 0x00, 0x00);
        return true;
    case ReportFault::TooLong:
        put(3, 0xFF, 0xFF);
        return true;
    case ReportFault::None:
    case ReportFault::NoReply:
    case ReportFault::Unplug:
        break;
    }
    return false;
}

} // namespace

// Only requests the fault target covers and that passed the earlier checks count: with
// reportFaultAt 2 the first two pass (2→1→0) and the third takes the fault, which is then
// disarmed.
ReportFault SimDevice::takeReportFault() {
    Faults& faults = host_.faults();
    if (faults.reportFault == ReportFault::None || !host_.requestFaultsApply(kind_)) {
        return ReportFault::None;
    }
    if (faults.reportFaultAt > 0) {
        --faults.reportFaultAt;
        return ReportFault::None;
    }
    const ReportFault fault = faults.reportFault;
    faults.reportFault = ReportFault::None;
    return fault;
}

bool SimDevice::failsByReportFault(ReportFault fault, WireRecord& record) {
    switch (fault) {
    case ReportFault::NoReply:
        fail(record, EIO);
        return true;
    case ReportFault::Unplug:
        // The host unplugs first, so this device is marked gone and later requests fail with
        // ENODEV too.
        host_.unplug(kind_);
        fail(record, ENODEV);
        return true;
    case ReportFault::None:
    case ReportFault::WrongHeader:
    case ReportFault::WrongCrc:
    case ReportFault::ZeroLength:
    case ReportFault::TooLong:
        break; // no fault, or one that damages the report's bytes
    }
    return false;
}

// Always false, so callers can return it directly.
bool SimDevice::fail(WireRecord& record, int error) {
    lastError_ = error;
    record.ok = false;
    host_.record(std::move(record));
    host_.changed(); // a failed request may have used up an armed fault
    return false;
}

bool SimDevice::getFeature(uint8_t* buffer, std::size_t size) {
    WireRecord record{WireRecord::Kind::Get, kindName(kind_), {}, false, 0};
    if (buffer == nullptr || size == 0) {
        return fail(record, EINVAL);
    }
    if (!checkedOut) {
        return fail(record, EBADF);
    }
    if (gone) {
        return fail(record, ENODEV);
    }
    const int length = featureReportLength();
    if (length <= 0 || buffer[0] != proto::kReportId) {
        return fail(record, EPIPE);
    }
    Faults& faults = host_.faults();
    // A get that getFails ends returns before takeReportFault, so it does not count towards
    // reportFaultAt.
    if (host_.requestFaultsApply(kind_) && takeFault(faults.getFails)) {
        return fail(record, EIO);
    }
    const ReportFault reportFault = takeReportFault();
    if (failsByReportFault(reportFault, record)) {
        return false;
    }
    const PendingReply::Entry* entry = reply_.current();
    // followUpFails is counted down only by gets whose current reply entry is a follow-up report.
    if (entry != nullptr && entry->followUp && takeFault(faults.followUpFails)) {
        return fail(record, EIO);
    }

    // A stored reply shorter than the device's length is padded with zeros, a longer one cut; byte
    // 0 is forced back to the report ID.
    Report answer = emptyReport(static_cast<std::size_t>(length));
    if (entry != nullptr) {
        std::copy_n(entry->bytes.begin(), std::min(entry->bytes.size(), answer.size()),
                    answer.begin());
        answer[0] = proto::kReportId;
    }
    damageReport(reportFault, answer);
    // A buffer smaller than the report gets only its first `size` bytes, and the log records just
    // those.
    const std::size_t filled = std::min(size, answer.size());
    std::memcpy(buffer, answer.data(), filled);
    // Advancing only after a successful answer keeps a failed get from using up a reply; the last
    // entry repeats.
    reply_.advance();

    lastError_ = 0;
    record.bytes =
        QByteArray(reinterpret_cast<const char*>(answer.data()), static_cast<qsizetype>(filled));
    record.ok = true;
    host_.record(std::move(record));
    host_.changed();
    return true;
}

bool SimDevice::setFeature(const uint8_t* buffer, std::size_t size) {
    WireRecord record{WireRecord::Kind::Set, kindName(kind_), {}, false, 0};
    if (buffer == nullptr) {
        return fail(record, EINVAL);
    }
    // The bytes are kept before the checks so that a failed set still logs what was sent.
    record.bytes = QByteArray(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
    if (!checkedOut) {
        return fail(record, EBADF);
    }
    if (gone) {
        return fail(record, ENODEV);
    }
    const int length = featureReportLength();
    // Unlike a get, a set must be exactly the feature-report length.
    if (length <= 0 || size != static_cast<std::size_t>(length)) {
        return fail(record, EINVAL);
    }
    if (buffer[0] != proto::kReportId) {
        return fail(record, EPIPE);
    }
    if (host_.requestFaultsApply(kind_) && takeFault(host_.faults().setFails)) {
        return fail(record, EIO);
    }
    const ReportFault reportFault = takeReportFault();
    if (failsByReportFault(reportFault, record)) {
        return false;
    }
    Report received(buffer, buffer + size);
    // The firmware receives the damaged copy while the log keeps the bytes as sent.
    damageReport(reportFault, received);

    const Outcome outcome = firmware_->receive(received, reply_);
    lastError_ = 0;
    record.ok = true;
    host_.record(std::move(record));
    // The device object stays alive: it is checked out, so unplugging only marks it gone.
    if (outcome == Outcome::EnterBootloader) {
        host_.enterBootloader(kind_);
    } else if (outcome == Outcome::Restart) {
        host_.restart(kind_);
    }
    host_.changed();
    return true;
}

} // namespace sim
