// How the tracker answers each request: short commands change its state and leave an echo (or
// the set-centre / histogram reply); long requests go to the long-transfer model.
#include "sim/Firmware.h"
#include "sim/LongTransferModel.h"

#include <algorithm>

namespace sim {

// Holds the write frame being put together across several requests; it sits behind `frame_` so it
// lives as long as the firmware and carries a frame from one receive() call to the next.
struct TrackerFirmware::FrameState {
    WriteFrameCollector collector;
};

TrackerFirmware::TrackerFirmware(TrackerModel& model, Faults& faults)
    : model_(model), faults_(faults), frame_(std::make_unique<FrameState>()) {}

TrackerFirmware::~TrackerFirmware() = default;

// While a frame is collecting, a request that is not a request start is fed to it; a request start
// instead drops the frame, counts one rejected write and is then handled as new. Requests shorter
// than 4 bytes or without the request marker in byte 1 get nothing. Byte 2 picks the rest: short
// commands, kinds with both top bits set as long reads, other kinds with the top bit set as the
// start of a write frame.
Outcome TrackerFirmware::receive(std::span<const uint8_t> request, PendingReply& reply) {
    // Cleared first so a request that answers nothing never leaves the previous request's reply
    // behind.
    reply.clear();
    WriteFrameCollector& frame = frame_->collector;
    if (frame.collecting()) {
        if (!isRequestStart(request)) {
            // Every request other than a short command resets `boot_`, so only an unbroken run of
            // short commands can carry it to the bootloader.
            boot_.reset();
            frame.add(request);
            return finishFrame(frame.complete());
        }
        // A new request in the middle of a frame: the frame is lost, as it would be for a
        // device that saw its reports interrupted.
        frame.abandon();
        ++model_.rejectedWrites;
    }
    if (request.size() < 4 || request[1] != proto::kRequest) {
        boot_.reset();
        return Outcome::None;
    }
    const uint8_t kind = request[2];
    if (kind == proto::kShort) {
        return shortCommand(request, reply);
    }
    boot_.reset();
    // For example, kind 0xC1 takes this long-read branch, while 0x81 has only the top bit set and
    // starts a write frame below.
    if ((kind & 0xC0) == 0xC0) {
        // Long read: bytes 3-4 wanted, 5-6 block address.
        const auto wanted = static_cast<uint16_t>(request[3] | (request[4] << 8));
        const auto address = static_cast<uint16_t>(request[5] | (request[6] << 8));
        ++model_.longReads;
        // Gives the conditional a block to bind to when the kind names neither memory; its
        // contents are not what answers, since `asked` is then 0.
        const std::array<uint8_t, kBlockSize> none{};
        const auto& block = kind == proto::kReadEeprom ? model_.eeprom
                            : kind == proto::kReadRam  ? model_.ram
                                                       : none;
        // An unknown memory answers an empty chunk.
        const uint16_t asked = (kind == proto::kReadEeprom || kind == proto::kReadRam) ? wanted : 0;
        reply.reports = longReadReply(kind, asked, address, block, request.size(), faults_);
        reply.next = 0;
    } else if ((kind & 0x80) != 0) {
        // A refused start counts as a rejected write; a start that already holds the whole frame
        // completes at once through finishFrame.
        if (!frame.start(request)) {
            ++model_.rejectedWrites;
            return Outcome::None;
        }
        return finishFrame(frame.complete());
    }
    return Outcome::None;
}

// An incomplete frame returns None and waits for more reports. A complete one is committed into
// the EEPROM: success counts an accepted write and asks for a restart, a failed commit counts a
// rejected write.
Outcome TrackerFirmware::finishFrame(bool complete) {
    if (!complete) {
        return Outcome::None;
    }
    if (frame_->collector.commit(model_.eeprom)) {
        ++model_.acceptedWrites;
        return Outcome::Restart; // the new parameters take effect from the next start
    }
    ++model_.rejectedWrites;
    return Outcome::None;
}

Outcome TrackerFirmware::shortCommand(std::span<const uint8_t> request, PendingReply& reply) {
    const uint8_t code = request[3];
    // Fed before the switch for every short command, unknown ones included, so `boot_` sees the
    // whole run; only kBootGo acts on the result.
    const bool bootNow = boot_.feed(code);
    switch (code) {
    case proto::kRestart:
        ++model_.restarts;
        model_.powerUp();
        break;
    case proto::kClearParams:
        model_.restoreDefaults();
        ++model_.clearedParams;
        break;
    case proto::kCalibrationStart:
        ++model_.calibrationStarts;
        break;
    case proto::kCalibrationSave:
        ++model_.calibrationSaves;
        break;
    case proto::kCalibrationReset:
        ++model_.calibrationResets;
        break;
    case proto::kOffReturnCentre:
        model_.on = false;
        model_.offKeepsValue = false;
        // Turning off this way parks both axes at 32767, while kOffKeepValue leaves them where
        // they were.
        model_.axisX = 32767;
        model_.axisY = 32767;
        break;
    case proto::kOffKeepValue:
        model_.on = false;
        model_.offKeepsValue = true;
        break;
    case proto::kOn:
        model_.on = true;
        model_.updateAxes();
        break;
    case proto::kResetCentre:
        model_.centreYaw = 0.0;
        model_.centrePitch = 0.0;
        ++model_.resetCentreCount;
        model_.updateAxes();
        break;
    case proto::kSetCentre: {
        // The current head angles become the centre, so the axes computed next are measured from
        // here.
        model_.centreYaw = model_.headYaw;
        model_.centrePitch = model_.headPitch;
        ++model_.centreCount;
        model_.updateAxes();
        Report answer = echoReply(request);
        // Byte 4 carries the status: kCentreOk, or 0x44 while takeFault reports the
        // centerBadStatus fault.
        answer[4] = takeFault(faults_.centerBadStatus) ? 0x44 : proto::kCentreOk;
        const bool badEcho = takeFault(faults_.centerBadEcho);
        const int spoiled = faults_.centerBadEchoByte;
        // Bytes 5 to 8 answer the complement of request bytes 4 to 7, so 0x0F answers 0xF0. With
        // the bad-echo fault a spoiled byte is copied unchanged instead; centerBadEchoByte 0 to 3
        // spoils only that byte, and any other value spoils all four.
        for (std::size_t i = 0; i < 4; ++i) {
            const auto complement = static_cast<uint8_t>(~request[4 + i]);
            const bool spoil =
                badEcho && (spoiled < 0 || spoiled > 3 || spoiled == static_cast<int>(i));
            answer[5 + i] = spoil ? request[4 + i] : complement;
        }
        reply.set(std::move(answer));
        return Outcome::None;
    }
    case proto::kHistogram: {
        ++model_.histogramRequests;
        Report answer = emptyReport(request.size());
        answer[1] = proto::kHistogram;
        // Little-endian in bytes 2 and 3: a histogram of 0x1234 gives 0x34, then 0x12.
        answer[2] = static_cast<uint8_t>(model_.histogram & 0xFF);
        answer[3] = static_cast<uint8_t>(model_.histogram >> 8);
        reply.set(std::move(answer));
        return Outcome::None;
    }
    case proto::kBootPrime:
        break;
    case proto::kBootGo:
        // Enters the bootloader only when feed() reported the sequence complete; the tracker turns
        // off and no echo is set. Otherwise kBootGo echoes like kBootPrime.
        if (bootNow) {
            ++model_.bootEntries;
            model_.on = false;
            return Outcome::EnterBootloader;
        }
        break;
    default:
        // The reply stays empty from the clear at the start.
        return Outcome::None; // unknown command: nothing to answer
    }
    // Every other known command answers with the echo of its request.
    reply.set(echoReply(request));
    return Outcome::None;
}

} // namespace sim
