// How long a full read of the tracker's parameter block takes over the real device path, inside
// the QEMU guest with qcc_vdev's devices (uhid, or USB with QCC_VDEV_USB set: control transfers
// through usbhid and dummy_hcd's 1 ms frames). Each read is what the parameters page does: one
// long read of the 124-byte block at address 0, then the configured pause before anything else
// may go to the tracker ([HID_Read] Interval, 500 ms). A benchmark: it prints figures and fails
// only when the road is broken.
//
//   guest_read_bench [READS]    (default 200; qcc_vdev must already run, see guest-bench.sh)
//
// Prints the median and p99 of the exchange and of the whole read beside their floors: a 50 ms wait
// for the first reply and two follow-ups 10 ms apart (65-byte reports), plus the pause. Where the
// exchange spends its time above the designed waits is printed phase by phase: each request up to
// the device's answer as the thread that ran it saw it (the hand-over to the request thread
// included), the hand-back of that answer to the channel, and each wait from the answer to the next
// request; then the same exchange made with bare ioctls and sleeps on the node, which is what the
// kernel, the device and the machine's timers cost without the program.
#include "devicelink/Commands.h"
#include "devicelink/HID.h"
#include "devicelink/ParamBlock.h"
#include "platform/hid/linux/LinuxHid.h"

#include <QCoreApplication>
#include <QThread>

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kExchangeFloorMs = 50 + 2 * 10;
constexpr int kPauseMs = 500;
constexpr double kReadFloorMs = kExchangeFloorMs + kPauseMs;

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double percentile(std::vector<double> ms, int percent) {
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, ms.size() * std::size_t(percent) / 100)];
}

void print(const char* what, const std::vector<double>& ms, double floorMs) {
    const double median = percentile(ms, 50);
    const double p99 = percentile(ms, 99);
    std::printf("%s: median %.1f ms, p99 %.1f ms, floor %.0f ms, median/floor %.2f, "
                "p99/floor %.2f\n",
                what, median, p99, floorMs, median / floorMs, p99 / floorMs);
}

// Passes every request to the checked-out device and notes when each began and ended.
class TimedDevice final : public platform::HidDevice {
public:
    struct Request {
        bool get;
        Clock::time_point begin, answered,
            end; // answered: when the device's answer came
    };

    explicit TimedDevice(platform::HidDevice& inner) : m_inner(inner) {}

    QString path() const override { return m_inner.path(); }
    QString productName() const override { return m_inner.productName(); }
    platform::HidAttributes attributes() const override { return m_inner.attributes(); }
    int featureReportLength() const override { return m_inner.featureReportLength(); }
    int lastError() const override { return m_inner.lastError(); }
    std::optional<Clock::time_point> lastAnswerTime() const override {
        return m_inner.lastAnswerTime();
    }
    bool getFeature(uint8_t* buffer, std::size_t size) override {
        const auto begin = Clock::now();
        const bool ok = m_inner.getFeature(buffer, size);
        note(true, begin);
        return ok;
    }
    bool setFeature(const uint8_t* buffer, std::size_t size) override {
        const auto begin = Clock::now();
        const bool ok = m_inner.setFeature(buffer, size);
        note(false, begin);
        return ok;
    }

    std::vector<Request> requests;

private:
    void note(bool get, Clock::time_point begin) {
        const auto end = Clock::now();
        requests.push_back({get, begin, m_inner.lastAnswerTime().value_or(end), end});
    }

    platform::HidDevice& m_inner;
};

// The phases of one exchange, in order: the request written, the wait for the reply, the first
// reply read, then a wait and a read per follow-up; each request split at the device's answer into
// the way there and the hand-back to the channel. Keyed by a label that sorts in that order.
using Phases = std::map<std::string, std::vector<double>>;

void notePhases(const std::vector<TimedDevice::Request>& requests, Clock::time_point start,
                Phases& phases) {
    if (requests.size() != 4 || requests[0].get)
        return; // not the one-chunk exchange the floor describes
    char label[64];
    std::snprintf(label, sizeof label, "00 before the request");
    phases[label].push_back(msBetween(start, requests[0].begin));
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const char* what = i == 0 ? "request" : "reply";
        if (i > 0) {
            std::snprintf(label, sizeof label, "%02zu wait from the answer (designed %d)", 3 * i,
                          i == 1 ? 50 : 10);
            phases[label].push_back(msBetween(requests[i - 1].answered, requests[i].begin));
        }
        std::snprintf(label, sizeof label, "%02zu %s to the answer", 3 * i + 1, what);
        phases[label].push_back(msBetween(requests[i].begin, requests[i].answered));
        std::snprintf(label, sizeof label, "%02zu %s handed back", 3 * i + 2, what);
        phases[label].push_back(msBetween(requests[i].answered, requests[i].end));
    }
}

void printPhases(const char* what, const std::vector<double>& exchanges, const Phases& phases) {
    print(what, exchanges, kExchangeFloorMs);
    std::printf("%s by phase (median, p99 in ms):\n", what);
    for (const auto& [label, ms] : phases)
        std::printf("  %-36s %6.2f %6.2f\n", label.c_str() + 3, percentile(ms, 50),
                    percentile(ms, 99));
}

// The same exchange made on the bare node: the request and three reads with plain ioctls on this
// thread, each wait a plain sleep to its deadline, then the pause. What the kernel, the virtual
// device and the machine's timers cost with the program's channel, request thread and event
// loop out of the way; the difference to the channel's figures is the program's share.
void timeBareExchanges(const QString& node, int rounds) {
    const int fd = ::open(node.toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        std::printf("bare exchange: %s cannot be opened\n", qPrintable(node));
        return;
    }
    std::vector<double> exchanges;
    Phases phases;
    for (int i = 0; i < rounds; ++i) {
        std::vector<TimedDevice::Request> requests;
        const auto start = Clock::now();
        std::array<uint8_t, 65> request{ynq::kReportId, ynq::kRequestHeader, 0xC5, 124, 0, 0, 0};
        auto begin = Clock::now();
        if (::ioctl(fd, HIDIOCSFEATURE(request.size()), request.data()) < 0)
            break;
        auto end = Clock::now();
        requests.push_back({false, begin, end, end});
        for (int k = 0; k < 3; ++k) {
            std::this_thread::sleep_until(requests.back().answered +
                                          std::chrono::milliseconds(k == 0 ? 50 : 10));
            std::array<uint8_t, 65> reply{ynq::kReportId};
            begin = Clock::now();
            if (::ioctl(fd, HIDIOCGFEATURE(reply.size()), reply.data()) < 0)
                break;
            end = Clock::now();
            requests.push_back({true, begin, end, end});
        }
        if (requests.size() != 4)
            break;
        exchanges.push_back(msBetween(start, requests.back().end));
        notePhases(requests, start, phases);
        std::this_thread::sleep_for(std::chrono::milliseconds(kPauseMs));
    }
    ::close(fd);
    if (exchanges.empty()) {
        std::printf("bare exchange: the node refused the requests\n");
        return;
    }
    printPhases("bare exchange", exchanges, phases);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int reads = argc > 1 ? std::atoi(argv[1]) : 200;
    if (reads <= 0) {
        std::fprintf(stderr, "usage: guest_read_bench [READS]\n");
        return 2;
    }
    auto controller = createLinuxHidController();
    controller->deviceChange();
    int index = -1;
    controller->enumerate([&](platform::HidDevice& device, int i) {
        if (device.attributes().vendorId == 0x1209 && device.attributes().productId == 0xA7B1)
            index = i;
        return true;
    });
    platform::HidDevice* tracker = index >= 0 ? controller->checkOutByIndex(index) : nullptr;
    if (!tracker) {
        std::fprintf(stderr, "guest_read_bench: no tracker to check out\n");
        return 1;
    }
    const QString node = tracker->path();
    TimedDevice timed(*tracker);
    TynqHidDevice channel;
    channel.SetHidDev(&timed);
    std::array<uint8_t, 1001> data{};
    std::vector<double> exchanges, whole;
    Phases phases;
    int failed = 0;
    for (int i = 0; i < reads; ++i) {
        timed.requests.clear();
        const auto start = Clock::now();
        uint16_t received = 0;
        const bool ok = channel.GetLongData(true, ynq::kReportId, ynq::cmd::kReadEeprom,
                                            uint16_t(ynq::kParamBlockSize), 0, data, received);
        const auto exchanged = Clock::now();
        QThread::msleep(kPauseMs);
        const auto end = Clock::now();
        if (!ok || received != ynq::kParamBlockSize) {
            ++failed;
            continue;
        }
        exchanges.push_back(msBetween(start, exchanged));
        whole.push_back(msBetween(start, end));
        notePhases(timed.requests, start, phases);
    }
    channel.SetHidDev(nullptr);
    controller->checkIn(tracker);
    std::printf("%d reads of the 124-byte block, %d failed\n", reads, failed);
    if (exchanges.empty())
        return 1;
    print("full read with the pause", whole, kReadFloorMs);
    printPhases("exchange", exchanges, phases);
    timeBareExchanges(node, std::max(10, std::min(reads, 100)));
    return failed == 0 ? 0 : 1;
}
