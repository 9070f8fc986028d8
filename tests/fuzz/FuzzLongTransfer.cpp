// libFuzzer entry for the long-read reply handling. A fake device answers every get-feature
// request with the next report-length slice of the input; after the input it either fails or,
// like a stuck device, repeats its last report. The read must end within a bound set by the
// caller's array, stay inside its buffers (the sanitizers watch), and a success must carry
// exactly the chunks whose headers the device sent, each with a CRC that matches its bytes.
//
// Input: [0] report length (an index into kLengths), [1] flags, [2..3] bytes wanted,
// [4..5] size of the caller's array, then the device's replies.
#include "devicelink/HID.h"
#include "devicelink/Utils.h"

#include "FuzzCheck.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Lengths that the framing supports and ones it must refuse.
constexpr int kLengths[] = {10, 11, 16, 17, 33, 64, 65, 100, 128, 255, 256, 0, 1, 9, 257, 1025};

constexpr uint8_t kSendRequest = 0x01;
constexpr uint8_t kTrace = 0x02;
constexpr uint8_t kRepeatLast = 0x04;

uint16_t Word(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

class ReplayDevice : public platform::HidDevice {
public:
    struct Get {
        bool afterRequest; // the first get after a long-read request
        std::vector<uint8_t> report;
    };

    ReplayDevice(int length, const uint8_t* replies, std::size_t size, bool repeatLast)
        : length_(length), replies_(replies), size_(size), repeatLast_(repeatLast) {}

    QString path() const override { return QStringLiteral("fuzz:replay"); }
    QString productName() const override { return QStringLiteral("Replay"); }
    platform::HidAttributes attributes() const override { return {0x1234, 0x5678, 0x0100}; }
    int featureReportLength() const override { return length_; }
    int lastError() const override { return 0; }

    bool getFeature(uint8_t* buffer, std::size_t size) override {
        // The channel always asks for the whole report.
        FUZZ_CHECK(size == static_cast<std::size_t>(length_));
        std::vector<uint8_t> report(size, 0);
        if (offset_ < size_) {
            const std::size_t n = std::min(size - 1, size_ - offset_);
            std::copy_n(replies_ + offset_, n, report.begin() + 1);
            offset_ += n;
        } else if (!repeatLast_ || gets.empty()) {
            return false;
        } else {
            report = gets.back().report;
        }
        report[0] = buffer[0];
        std::copy(report.begin(), report.end(), buffer);
        gets.push_back({requestPending_, std::move(report)});
        requestPending_ = false;
        return true;
    }

    bool setFeature(const uint8_t* buffer, std::size_t size) override {
        FUZZ_CHECK(size == static_cast<std::size_t>(length_));
        requests.emplace_back(buffer, buffer + size);
        requestPending_ = true;
        return true;
    }

    std::vector<Get> gets;
    std::vector<std::vector<uint8_t>> requests;

private:
    int length_;
    const uint8_t* replies_;
    std::size_t size_;
    bool repeatLast_;
    std::size_t offset_ = 0;
    bool requestPending_ = false;
};

// With a request before every chunk, the headers the device sent are the 0x5A reports that
// answered a request. A success accepted every one of them: together they are the block, and
// each request asked for the bytes still missing, at the address reached (the read starts at 0).
void CheckSuccess(const ReplayDevice& device, uint16_t total, const uint8_t* data) {
    std::size_t at = 0;
    std::size_t request = 0;
    for (const ReplayDevice::Get& get : device.gets) {
        if (!get.afterRequest)
            continue;
        FUZZ_CHECK(request < device.requests.size());
        const std::vector<uint8_t>& asked = device.requests[request++];
        FUZZ_CHECK(asked[1] == ynq::kRequestHeader);
        FUZZ_CHECK(Word(&asked[3]) == total - at && Word(&asked[5]) == at);
        if (get.report[1] != ynq::kShortCommand)
            continue;
        const uint16_t n = Word(&get.report[3]);
        const uint16_t crc = Word(&get.report[7]);
        FUZZ_CHECK(n > 0 && at + n <= total);
        uint16_t computed = 0xFFFF;
        for (std::size_t i = at; i < at + n; ++i)
            computed = YnqUtils::Crc16Update(computed, data[i]);
        FUZZ_CHECK(computed == crc);
        at += n;
    }
    FUZZ_CHECK(at == total && request == device.requests.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 6)
        return 0;
    const int length = kLengths[data[0] % std::size(kLengths)];
    const uint8_t flags = data[1];
    const uint16_t total = Word(data + 2);
    const std::size_t capacity = Word(data + 4) % 1200u;

    ReplayDevice device(length, data + 6, size - 6, (flags & kRepeatLast) != 0);
    TynqHidDevice channel;
    channel.LongWaits = {0, 0};
    channel.DebugMode = (flags & kTrace) != 0;
    channel.SetHidDev(&device);

    // Exactly the caller's size on the heap, so a byte past it is caught.
    auto block = std::make_unique<uint8_t[]>(capacity);
    uint16_t received = 0xFFFF;
    const bool ok = channel.GetLongData((flags & kSendRequest) != 0, ynq::kReportId, 0x05, total, 0,
                                        std::span<uint8_t>(block.get(), capacity), received);

    // Each pass of the read either accepts a chunk of at least one byte, or counts one of at most
    // kMaxHeaderRetries wrong headers in a row, or ends it; each pass reads at most the first
    // report and its follow-ups.
    const std::size_t passes =
        (std::min<std::size_t>(total, capacity) + 1) * ynq::kMaxHeaderRetries;
    FUZZ_CHECK(device.gets.size() <= passes * (1 + ynq::kMaxFollowUps));
    FUZZ_CHECK(received <= total && received <= capacity);
    if (ok) {
        FUZZ_CHECK(received == total);
        if (flags & kSendRequest)
            CheckSuccess(device, total, block.get());
    }
    return 0;
}
