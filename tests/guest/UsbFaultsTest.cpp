// Faults only a USB device has, with the devices as USB gadgets driven by usbhid (run with
// QCC_VDEV_USB set; skipped otherwise): a feature request is a control transfer on the device's
// endpoint 0, which the device may stall, leave unanswered (usbhid gives up after its control
// timeout) or abandon by leaving the bus while the host waits.
#include "GuestFixture.h"

#include "devicelink/Commands.h"
#include "devicelink/HID.h"
#include "devicelink/ParamBlock.h"
#include "platform/hid/linux/LinuxHid.h"

#include <QSignalSpy>
#include <QTest>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using guest::kTrackerId;
constexpr int kLength = 65;
constexpr uint8_t kUnknownReport = 0x42;

platform::HidDevice* FindTracker(platform::HidController& controller) {
    platform::HidDevice* found = nullptr;
    controller.enumerate([&](platform::HidDevice& device, int) {
        if (device.attributes().vendorId == 0x1209 && device.attributes().productId == kTrackerId)
            found = &device;
        return true;
    });
    return found;
}

// One get- or set-feature of report `id` on `fd`: the length moved, or -errno.
int Request(int fd, bool get, uint8_t id) {
    std::array<uint8_t, kLength> report{id};
    const int result = get ? ::ioctl(fd, HIDIOCGFEATURE(report.size()), report.data())
                           : ::ioctl(fd, HIDIOCSFEATURE(report.size()), report.data());
    return result < 0 ? -errno : result;
}

class UsbFaults : public testing::Test {
protected:
    void SetUp() override {
        QCC_REQUIRE_GUEST();
        if (!guest::VirtualDevices::OverUsb())
            GTEST_SKIP() << "the devices are not USB devices here (QCC_VDEV_USB unset)";
        ASSERT_TRUE(devices_.Start());
        controller_ = createLinuxHidController();
        controller_->deviceChange();
        tracker_ = FindTracker(*controller_);
        ASSERT_NE(tracker_, nullptr);
        fd_ = ::open(tracker_->path().toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd_, 0) << std::strerror(errno);
    }
    void TearDown() override {
        if (fd_ >= 0)
            ::close(fd_);
    }

    // Checks the tracker out of the backend and records its unplugging in unplugged_.
    void CheckOut() {
        int index = -1;
        controller_->enumerate([&](platform::HidDevice& device, int i) {
            if (&device == tracker_)
                index = i;
            return true;
        });
        ASSERT_EQ(controller_->checkOutByIndex(index), tracker_);
        QObject::connect(controller_.get(), &platform::HidController::deviceUnplugged,
                         [this](platform::HidDevice* device) { unplugged_.push_back(device); });
    }

    // After the tracker left: the backend reported it unplugged and refuses it from then on.
    void ExpectUnplugged() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !unplugged_.empty(); }, 20000));
        EXPECT_EQ(unplugged_.front(), tracker_);
        std::array<uint8_t, kLength> report{ynq::kReportId};
        EXPECT_FALSE(tracker_->getFeature(report.data(), report.size()));
        EXPECT_EQ(tracker_->lastError(), ENODEV);
        controller_->checkIn(tracker_);
    }

    guest::VirtualDevices devices_;
    std::unique_ptr<platform::HidController> controller_;
    platform::HidDevice* tracker_ = nullptr;
    int fd_ = -1;
    std::vector<platform::HidDevice*> unplugged_;
};

// A report the device does not know is refused with a STALL (EPIPE through usbhid), in either
// direction, and the device answers the next request as ever.
TEST_F(UsbFaults, AnUnknownReportIsStalledAndTheDeviceCarriesOn) {
    struct Case {
        const char* name;
        bool get;
        uint8_t id;
        int expected;
    };
    const Case cases[] = {
        {"get of an unknown report", true, kUnknownReport, -EPIPE},
        {"get of the feature report", true, ynq::kReportId, kLength},
        {"set of an unknown report", false, kUnknownReport, -EPIPE},
        {"get after the stalled set", true, ynq::kReportId, kLength},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Request(fd_, c.get, c.id), c.expected);
    }
}

// A device that stops answering: usbhid ends the request with its control timeout, and the next
// request, answered again, goes through.
TEST_F(UsbFaults, ARequestLeftUnansweredTimesOutAndTheNextGoesThrough) {
    ASSERT_EQ(devices_.Command(QStringLiteral("silence tracker 1")), QStringLiteral("ok"));
    EXPECT_EQ(Request(fd_, true, ynq::kReportId), -ETIMEDOUT);
    EXPECT_EQ(devices_.Field(QStringLiteral("unanswered")), QStringLiteral("1"));
    EXPECT_EQ(Request(fd_, true, ynq::kReportId), kLength);
}

// The device leaves the bus while a request waits for its answer: the request ends (whatever
// errno usbhid gives) instead of waiting out its timeout on a device that is gone, and the
// program's backend reports the device unplugged and refuses it from then on.
TEST_F(UsbFaults, ARequestWaitingWhenTheDeviceLeavesEndsAndTheDeviceIsUnplugged) {
    ASSERT_NO_FATAL_FAILURE(CheckOut());
    ASSERT_EQ(devices_.Command(QStringLiteral("silence tracker -1")), QStringLiteral("ok"));
    auto pending =
        std::async(std::launch::async, [fd = fd_] { return Request(fd, true, ynq::kReportId); });
    // The request is in flight once the device has it unanswered.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return devices_.Field(QStringLiteral("unanswered")) == QLatin1String("1"); }, 60000));
    ASSERT_EQ(devices_.Command(QStringLiteral("unplug tracker")), QStringLiteral("ok"));
    // A safety net only: a request that outlived the device would hang here.
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const int result = pending.get();
    std::printf("    the waiting request ended with %s\n", std::strerror(-result));
    EXPECT_LT(result, 0);
    ExpectUnplugged();
}

// The tracker leaves after the second report of a parameter write (three reports at this
// length): the write fails, the device stores nothing of the torn frame, and it is unplugged.
TEST_F(UsbFaults, AWriteWhoseDeviceLeavesFailsAndStoresNothing) {
    ASSERT_NO_FATAL_FAILURE(CheckOut());
    TynqHidDevice channel;
    channel.SetHidDev(tracker_);
    ASSERT_EQ(devices_.Command(QStringLiteral("unplug-after-sets tracker 2")),
              QStringLiteral("ok"));
    std::array<uint8_t, 1001> block{};
    block.fill(0x11);
    EXPECT_FALSE(channel.SetLongData(ynq::kReportId, ynq::cmd::kWriteEeprom, block,
                                     uint16_t(ynq::kParamBlockSize), 0));
    channel.SetHidDev(nullptr);
    EXPECT_EQ(devices_.Field(QStringLiteral("writes")), QStringLiteral("0"));
    ExpectUnplugged();
}

} // namespace
