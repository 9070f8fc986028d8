// How long a full read of the tracker's parameter block takes over the real device path, inside
// the QEMU guest with qcc_vdev's devices (uhid, or USB with QCC_VDEV_USB set: control transfers
// through usbhid and dummy_hcd's 1 ms frames). Each read is what the parameters page does: one
// long read of the 124-byte block at address 0, then the configured pause before anything else
// may go to the tracker ([HID_Read] Interval, 500 ms). A benchmark: it prints figures and fails
// only when the road is broken.
//
//   guest_read_bench [READS]    (default 200; qcc_vdev must already run, see guest-bench.sh)
//
// Prints the median and p99 of the exchange and of the whole read beside their floors: a 50 ms
// wait for the first reply and two follow-ups 10 ms apart (65-byte reports), plus the pause.
#include "devicelink/Commands.h"
#include "devicelink/HID.h"
#include "devicelink/ParamBlock.h"
#include "platform/hid/linux/LinuxHid.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr double kExchangeFloorMs = 50 + 2 * 10;
constexpr int kPauseMs = 500;
constexpr double kReadFloorMs = kExchangeFloorMs + kPauseMs;

void print(const char* what, std::vector<double> ms, double floorMs) {
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    const double p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    std::printf("%s: median %.1f ms, p99 %.1f ms, floor %.0f ms, median/floor %.2f, "
                "p99/floor %.2f\n",
                what, median, p99, floorMs, median / floorMs, p99 / floorMs);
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
    TynqHidDevice channel;
    channel.SetHidDev(tracker);
    std::array<uint8_t, 1001> data{};
    std::vector<double> exchanges, whole;
    int failed = 0;
    using Clock = std::chrono::steady_clock;
    for (int i = 0; i < reads; ++i) {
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
        exchanges.push_back(std::chrono::duration<double, std::milli>(exchanged - start).count());
        whole.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    channel.SetHidDev(nullptr);
    controller->checkIn(tracker);
    std::printf("%d reads of the 124-byte block, %d failed\n", reads, failed);
    if (exchanges.empty())
        return 1;
    print("exchange", exchanges, kExchangeFloorMs);
    print("full read with the pause", whole, kReadFloorMs);
    return failed == 0 ? 0 : 1;
}
