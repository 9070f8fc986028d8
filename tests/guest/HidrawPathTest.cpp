// The hidraw backend against devices the kernel presents (uhid): the feature-report length the
// descriptor parser derives from what sysfs publishes, hot-plugging seen through the udev
// monitor alone, and a long read whose device is pulled out in the middle.
#include "GuestFixture.h"

#include "devicelink/Commands.h"
#include "devicelink/HID.h"
#include "devicelink/ParamBlock.h"
#include "platform/hid/linux/LinuxHid.h"
#include "platform/hid/linux/ReportDescriptor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <array>
#include <vector>

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr uint16_t kVendor = 0x1209;
using guest::kTrackerId;
constexpr uint16_t kIndicatorId = 0xA7B2;

// The listed device with these identifiers, or null.
platform::HidDevice* Find(platform::HidController& controller, uint16_t productId) {
    platform::HidDevice* found = nullptr;
    controller.enumerate([&](platform::HidDevice& device, int) {
        if (device.attributes().vendorId == kVendor && device.attributes().productId == productId)
            found = &device;
        return true;
    });
    return found;
}

int IndexOf(platform::HidController& controller, platform::HidDevice* wanted) {
    int index = -1;
    controller.enumerate([&](platform::HidDevice& device, int i) {
        if (&device == wanted)
            index = i;
        return true;
    });
    return index;
}

struct Lengths {
    int tracker;
    int indicator;
};

class FeatureLength : public testing::TestWithParam<Lengths> {};

// What our parser makes of the descriptor the kernel publishes is the length the device
// answers with through the kernel, and the backend lists that length.
TEST_P(FeatureLength, ParserAndKernelAgree) {
    QCC_REQUIRE_GUEST();
    const Lengths lengths = GetParam();
    guest::VirtualDevices devices;
    ASSERT_TRUE(
        devices.Start({QStringLiteral("--tracker-length"), QString::number(lengths.tracker),
                       QStringLiteral("--indicator-length"), QString::number(lengths.indicator)}));
    auto controller = createLinuxHidController();
    controller->deviceChange();
    for (const auto& [productId, length] :
         {std::pair{kTrackerId, lengths.tracker}, std::pair{kIndicatorId, lengths.indicator}}) {
        platform::HidDevice* device = Find(*controller, productId);
        ASSERT_NE(device, nullptr) << std::hex << productId;
        SCOPED_TRACE(device->path().toStdString());
        EXPECT_EQ(device->featureReportLength(), length);

        const QString sysfs = QStringLiteral("/sys/class/hidraw/%1/device/report_descriptor")
                                  .arg(QFileInfo(device->path()).fileName());
        QFile file(sysfs);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const auto summary = platform::hidraw::summarizeReportDescriptor(
            std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size()));
        EXPECT_FALSE(summary.malformed);
        EXPECT_EQ(summary.featureReportLength, length);

        // A get-feature with room for far more delivers exactly the report.
        const int fd = ::open(device->path().toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::vector<uint8_t> buffer(4096, 0);
        buffer[0] = ynq::kReportId;
        EXPECT_EQ(::ioctl(fd, HIDIOCGFEATURE(buffer.size()), buffer.data()), length);
        EXPECT_EQ(buffer[0], ynq::kReportId);
        ::close(fd);
    }
}

INSTANTIATE_TEST_SUITE_P(Designed, FeatureLength,
                         testing::Values(Lengths{65, 65}, Lengths{65, 10}, Lengths{10, 10}),
                         [](const auto& param) {
                             return "Tracker" + std::to_string(param.param.tracker) + "Indicator" +
                                    std::to_string(param.param.indicator);
                         });

// Arrival and removal reach the controller through the udev monitor, with no rescan asked for.
TEST(Hotplug, TheMonitorFollowsArrivalRemovalAndReturn) {
    QCC_REQUIRE_GUEST();
    guest::VirtualDevices devices;
    ASSERT_TRUE(devices.Start({QStringLiteral("--no-tracker")}));
    auto controller = createLinuxHidController();
    controller->deviceChange();
    ASSERT_EQ(Find(*controller, kTrackerId), nullptr);
    ASSERT_NE(Find(*controller, kIndicatorId), nullptr);

    QSignalSpy changed(controller.get(), &platform::HidController::deviceChanged);
    std::vector<platform::HidDevice*> unplugged;
    QObject::connect(controller.get(), &platform::HidController::deviceUnplugged,
                     [&](platform::HidDevice* device) { unplugged.push_back(device); });
    ASSERT_TRUE(devices.Command(QStringLiteral("plug tracker")).startsWith(QLatin1String("ok")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Find(*controller, kTrackerId) != nullptr; }, 20000));
    EXPECT_GE(changed.count(), 1);
    platform::HidDevice* tracker = Find(*controller, kTrackerId);
    ASSERT_EQ(controller->checkOutByIndex(IndexOf(*controller, tracker)), tracker);
    EXPECT_EQ(tracker->productName(), QStringLiteral("Quivra Tracker"));

    ASSERT_TRUE(devices.Command(QStringLiteral("unplug tracker")).startsWith(QLatin1String("ok")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !unplugged.empty(); }, 20000));
    EXPECT_EQ(unplugged.front(), tracker);
    std::array<uint8_t, 65> report{ynq::kReportId};
    EXPECT_FALSE(tracker->getFeature(report.data(), report.size()));
    EXPECT_EQ(tracker->lastError(), ENODEV);
    controller->checkIn(tracker);

    ASSERT_TRUE(devices.Command(QStringLiteral("plug tracker")).startsWith(QLatin1String("ok")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Find(*controller, kTrackerId) != nullptr; }, 20000));
    platform::HidDevice* again = Find(*controller, kTrackerId);
    EXPECT_NE(controller->checkOutByIndex(IndexOf(*controller, again)), nullptr);
}

// The tracker leaves after the first reports of a parameter read: the read fails within its
// designed waits and the removal is reported; nothing waits on the vanished node.
TEST(Hotplug, ALongReadWhoseDeviceLeavesFailsPromptly) {
    QCC_REQUIRE_GUEST();
    guest::VirtualDevices devices;
    ASSERT_TRUE(devices.Start());
    auto controller = createLinuxHidController();
    controller->deviceChange();
    platform::HidDevice* tracker = Find(*controller, kTrackerId);
    ASSERT_NE(tracker, nullptr);
    ASSERT_EQ(controller->checkOutByIndex(IndexOf(*controller, tracker)), tracker);
    TynqHidDevice channel;
    channel.SetHidDev(tracker);
    std::vector<platform::HidDevice*> unplugged;
    QObject::connect(controller.get(), &platform::HidController::deviceUnplugged,
                     [&](platform::HidDevice* device) { unplugged.push_back(device); });

    std::array<uint8_t, 1001> data{};
    uint16_t received = 0;
    ASSERT_TRUE(channel.GetLongData(true, ynq::kReportId, ynq::cmd::kReadEeprom,
                                    uint16_t(ynq::kParamBlockSize), 0, data, received));
    EXPECT_EQ(received, ynq::kParamBlockSize);

    ASSERT_TRUE(
        devices.Command(QStringLiteral("unplug-after tracker 2")).startsWith(QLatin1String("ok")));
    QElapsedTimer timer;
    timer.start();
    received = 0;
    EXPECT_FALSE(channel.GetLongData(true, ynq::kReportId, ynq::cmd::kReadEeprom,
                                     uint16_t(ynq::kParamBlockSize), 0, data, received));
    const qint64 took = timer.elapsed();
    std::printf("    the interrupted read failed after %lld ms\n", static_cast<long long>(took));
    // One read: a 50 ms wait and up to 16 follow-ups 10 ms apart, each a kernel round trip of a
    // few ms under TCG. Five seconds means something waited on the vanished node.
    EXPECT_LT(took, 5000);
    EXPECT_LT(received, ynq::kParamBlockSize);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !unplugged.empty(); }, 20000));
    EXPECT_EQ(unplugged.front(), tracker);
    channel.SetHidDev(nullptr);
    controller->checkIn(tracker);
}

} // namespace
