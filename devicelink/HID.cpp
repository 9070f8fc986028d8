/*
 * Carries single feature reports between the program and the bound HID device and keeps an
 * optional trace of them. SetHidDev must bind a device first; each write or read checks the
 * device's current report length, moves a full report through a local 1024-byte buffer, then
 * records when the device answered.
 */
#include "devicelink/HID.h"

#include "devicelink/Utils.h"

#include <algorithm>
#include <array>
#include <cstring>

using YnqUtils::Hex2;
using YnqUtils::HexBytes;

// A borrowed list stays owned by the caller; otherwise ownLog_ holds the list, so LogList stays
// valid for the object's whole life.
TynqHidDevice::TynqHidDevice(QStringList* logList) {
    if (logList) {
        LogList = logList;
        OwnLogList = false;
    } else {
        ownLog_ = std::make_unique<QStringList>();
        LogList = ownLog_.get();
        OwnLogList = true;
    }
}

TynqHidDevice::~TynqHidDevice() = default;

void TynqHidDevice::SetHidDev(platform::HidDevice* hidDev) {
    FCurrDev = hidDev;
    if (!hidDev) {
        FirmwareVerS = QStringLiteral("Ver:--.--");
        FirmwareVer = 0;
        return;
    }
    FirmwareVer = hidDev->attributes().release;
    FirmwareVerS = QStringLiteral("Ver:") + YnqUtils::VersionText(FirmwareVer);
}

int TynqHidDevice::ReportLength() const {
    return FCurrDev ? FCurrDev->featureReportLength() : 0;
}

int TynqHidDevice::UsableReportLength() {
    const int length = ReportLength();
    if (length <= 0) {
        Trace(QStringLiteral("Feature Report not supported"));
        return 0;
    }
    // A longer report would overrun the fixed local buffers in SendFReport and GetFReport.
    if (static_cast<std::size_t>(length) > ynq::kMaxReport) {
        if (Tracing())
            Trace(QStringLiteral("Feature Report too long [%1]").arg(length));
        return 0;
    }
    return length;
}

void TynqHidDevice::NoteAnswer() {
    // Callers have already checked FCurrDev; without a platform timestamp, the moment the call
    // returned is used.
    FLastAnswer = FCurrDev->lastAnswerTime().value_or(std::chrono::steady_clock::now());
}

void TynqHidDevice::Trace(const QString& line) {
    if (Tracing())
        LogList->append(line);
}

bool TynqHidDevice::SendFReport(std::span<const uint8_t> report) {
    if (!FCurrDev) {
        Trace(QStringLiteral("HidDevice not assigned"));
        return false;
    }
    const int length = UsableReportLength();
    if (length == 0)
        return false;
    std::array<uint8_t, ynq::kMaxReport> buffer{};
    // The zeroed buffer pads a short request: a 7-byte report on a 65-byte device sends bytes 7 to
    // 64 as zeros. Bytes past the device length are never sent.
    std::copy_n(report.begin(), std::min(report.size(), buffer.size()), buffer.begin());
    const bool ok = FCurrDev->setFeature(buffer.data(), static_cast<std::size_t>(length));
    NoteAnswer();
    if (Tracing()) {
        // UsableReportLength guarantees at least 1, so the data part after the ID is never
        // negative.
        const auto data = std::span<const uint8_t>(buffer).subspan(1, length - 1);
        Trace(QStringLiteral("Hex Write\tID[") + Hex2(buffer[0]) + QStringLiteral("]\t") +
              HexBytes(data));
        if (!ok)
            Trace(QStringLiteral("Write - Error in SetFeature"));
    }
    return ok;
}

bool TynqHidDevice::GetFReport(uint8_t id, std::span<uint8_t> report) {
    if (!FCurrDev) {
        Trace(QStringLiteral("HidDevice not assigned"));
        return false;
    }
    // This clears the array even when the length later proves unusable.
    std::fill(report.begin(), report.end(), uint8_t{0});
    const int length = UsableReportLength();
    if (length == 0)
        return false;
    // The whole report is read into a buffer of our own and cut to the caller's array, so a
    // device with a longer report than the caller expects can never overrun it.
    std::array<uint8_t, ynq::kMaxReport> buffer{};
    buffer[0] = id;
    const bool ok = FCurrDev->getFeature(buffer.data(), static_cast<std::size_t>(length));
    NoteAnswer();
    std::copy_n(buffer.begin(), std::min(report.size(), static_cast<std::size_t>(length)),
                report.begin());
    // After a failed read, byte 0 still names the requested report.
    if (!report.empty() && !ok)
        report[0] = id;
    if (Tracing()) {
        if (!ok)
            Trace(QStringLiteral("Read - Error in GetFeature"));
        const auto data = std::span<const uint8_t>(buffer).subspan(1, length - 1);
        Trace(QStringLiteral("Hex Read \tID[") + Hex2(buffer[0]) + QStringLiteral("]\t") +
              HexBytes(data));
    }
    return ok;
}
