// The parts that meet the real system: sysfs value parsing, path order, open-failure texts,
// and the controller over this machine's hidraw nodes (listing only; opening is refused).
#include "platform/hid/linux/HidapiOpen.h"
#include "platform/hid/linux/HidrawSystem.h"
#include "platform/hid/linux/LinuxHid.h"
#include "platform/hid/linux/ReportDescriptor.h"
#include "platform/hid/linux/UdevScan.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace {

using namespace platform::hidraw;

// Table-driven: each text either parses into a vendor and product or is refused. The leading field
// is not part of the result, and fields need not be eight digits wide (see "1209:A7B1").
TEST(SysfsValues, HidIdGivesVendorAndProduct) {
    struct Case {
        const char* text;
        std::optional<HidId> expected;
    };
    // Exactly three colon-separated fields are accepted. Two or four fields, an empty field, a
    // "0x" prefix or a non-hex digit each make the parse fail.
    const Case cases[] = {
        {"0003:0000046D:0000C52B", HidId{0x046D, 0xC52B}}, // USB
        {"0005:0000054c:000009cc", HidId{0x054C, 0x09CC}}, // Bluetooth, lower case
        {"0003:1209:A7B1", HidId{0x1209, 0xA7B1}},
        {"0003:0001046D:0000C52B", std::nullopt}, // vendor beyond 16 bits
        {"0003:0000046D", std::nullopt},
        {"0003:0000046D:0000C52B:0001", std::nullopt},
        {"0003::0000C52B", std::nullopt},
        {"0003:0x046D:0000C52B", std::nullopt},
        {"0003:0000046D:0000C52G", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto id = parseHidId(QString::fromLatin1(c.text));
        // Presence is asserted first, so the dereference of c.expected below only runs when both
        // sides hold a value.
        ASSERT_EQ(id.has_value(), c.expected.has_value());
        if (id) {
            EXPECT_EQ(id->vendorId, c.expected->vendorId);
            EXPECT_EQ(id->productId, c.expected->productId);
        }
    }
}

// The text is read as hex and must fit 16 bits: "7" gives 0x0007, "10000" is one digit too many. A
// trailing newline is allowed, as a sysfs read returns one, but a sign or a non-hex digit is not.
TEST(SysfsValues, BcdDeviceGivesTheReleaseNumber) {
    struct Case {
        const char* text;
        std::optional<uint16_t> expected;
    };
    const Case cases[] = {{"0102", 0x0102},       {"1a2B", 0x1A2B},        {"0102\n", 0x0102},
                          {"7", 0x0007},          {"10000", std::nullopt}, {"12g4", std::nullopt},
                          {"-102", std::nullopt}, {"", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseBcdDevice(QString::fromLatin1(c.text)), c.expected);
    }
}

// Digit runs compare by value, so hidraw2 sorts before hidraw10, and a path with no number comes
// before hidraw0.
TEST(PathOrder, NumbersInPathsCompareAsNumbers) {
    QStringList paths = {"/dev/hidraw10",  "/dev/hidraw1",  "/dev/hidraw2", "/dev/hidraw0",
                         "/dev/hidraw100", "/dev/hidraw11", "/dev/hidraw"};
    std::sort(paths.begin(), paths.end(), naturalPathLess);
    const QStringList expected = {"/dev/hidraw",   "/dev/hidraw0",  "/dev/hidraw1",  "/dev/hidraw2",
                                  "/dev/hidraw10", "/dev/hidraw11", "/dev/hidraw100"};
    EXPECT_EQ(paths, expected);

    // Equal as numbers but different text: still exactly one of the two orders holds.
    EXPECT_NE(naturalPathLess("/dev/hidraw02", "/dev/hidraw2"),
              naturalPathLess("/dev/hidraw2", "/dev/hidraw02"));
    // A path is never less than itself. Together with the check above, this is what std::sort
    // requires of its comparator.
    EXPECT_FALSE(naturalPathLess("/dev/hidraw2", "/dev/hidraw2"));
}

// For EACCES and EPERM, the message adds a remedy naming the udev-rule command. Other errors give
// only the path and the system's error text, as the ENOENT case shows.
TEST(OpenFailure, NamesThePathTheReasonAndForPermissionsTheRemedy) {
    for (const int error : {EACCES, EPERM}) {
        const QString message = openFailureMessage("/dev/hidraw3", error);
        SCOPED_TRACE(message.toStdString());
        EXPECT_TRUE(message.startsWith("Cannot open /dev/hidraw3 (")) << error;
        EXPECT_TRUE(message.contains("udev rule"));
        EXPECT_TRUE(message.contains("\"quivractl udev-rule\""));
    }
    EXPECT_EQ(openFailureMessage("/dev/hidraw3", ENOENT),
              "Cannot open /dev/hidraw3 (No such file or directory)");
}

// Whatever hidraw nodes this machine has (often none): the listing works, matches sysfs, and
// comes in path order with sane values.
TEST(RealSystem, ListsTheHidrawNodesOfThisMachine) {
    const auto controller = createLinuxHidController();
    EXPECT_EQ(controller->backendName(), QStringLiteral("hidraw"));
    int changes = 0;
    QObject::connect(controller.get(), &platform::HidController::deviceChanged,
                     [&changes] { ++changes; });
    // The count is already 1 when the call returns, so deviceChange emits deviceChanged once,
    // before it returns.
    controller->deviceChange();
    EXPECT_EQ(changes, 1);

    QStringList paths;
    // Each index must equal the number of devices seen before it, so indices run 0, 1, 2 without
    // gaps. Every reported feature-report length must lie between 0 and kMaxFeatureReportLength.
    controller->enumerate([&paths](platform::HidDevice& device, int index) {
        EXPECT_EQ(index, paths.size());
        EXPECT_GE(device.featureReportLength(), 0);
        EXPECT_LE(device.featureReportLength(), kMaxFeatureReportLength);
        paths.push_back(device.path());
        return true;
    });
    EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end(), naturalPathLess));
    // The listing must match sysfs: the same count, and each path's last segment (/dev/hidraw3
    // gives hidraw3) must be an entry there.
    const QStringList inSysfs = QDir(QStringLiteral("/sys/class/hidraw"))
                                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    EXPECT_EQ(paths.size(), inSysfs.size());
    for (const QString& path : paths) {
        EXPECT_TRUE(inSysfs.contains(path.section(u'/', -1))) << path.toStdString();
    }
}

TEST(RealSystem, RefusesToOpenRealDevicesInTheTestProcess) {
    const auto controller = createLinuxHidController();
    controller->deviceChange();
    int devices = 0;
    controller->enumerate([&devices](platform::HidDevice&, int) {
        ++devices;
        return true;
    });
    // Without a device there is nothing to refuse, so the test is skipped rather than passed.
    if (devices == 0) {
        GTEST_SKIP() << "this machine has no hidraw device";
    }
    QStringList problems;
    QObject::connect(controller.get(), &platform::HidController::problem,
                     [&problems](const QString& message) { problems.push_back(message); });
    // Every index must yield null, and each refusal must emit exactly one problem. Equal counts
    // show that no device was refused silently or reported twice.
    for (int i = 0; i < devices; ++i) {
        EXPECT_EQ(controller->checkOutByIndex(i), nullptr);
    }
    ASSERT_EQ(problems.size(), devices);
    for (const QString& message : problems) {
        EXPECT_TRUE(message.contains("real HID devices are disabled in this process"));
    }
}

} // namespace
