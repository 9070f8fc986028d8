// Plugging and unplugging: the enumerated list and its order, notifications on the event loop,
// check-out rules, device object lifetime, the bootloader hand-over and the wire log.
#include "SimFixture.h"

#include <QThread>

#include <cerrno>

using namespace simtest;

namespace {

// Records the controller's notifications while it lives.
struct Notifications {
    // The lambdas capture this, and each connection uses context as its receiver. Qt drops
    // connections whose context object is destroyed, so no report can reach a dead Notifications.
    explicit Notifications(platform::HidController* controller) {
        QObject::connect(controller, &platform::HidController::deviceChanged, &context,
                         [this] { ++changed; });
        QObject::connect(controller, &platform::HidController::deviceUnplugged, &context,
                         [this](platform::HidDevice* device) {
                             unplugged.push_back(device);
                             // Adds the deviceChanged count seen so far at each unplug. The sum
                             // stays 0 only when every unplug arrives before the first
                             // deviceChanged, which PluggingQueuesOneCoalescedRescan relies on.
                             changedBeforeUnplug += changed;
                         });
        QObject::connect(controller, &platform::HidController::problem, &context,
                         [this](const QString& message) { problems << message; });
    }
    QObject context;
    int changed = 0;
    int changedBeforeUnplug = 0; // deviceChanged seen before each unplug, summed
    std::vector<platform::HidDevice*> unplugged;
    QStringList problems;
};

class HotplugTest : public SimFixture {
protected:
    // Collects product names in enumeration order. It also checks that the index handed to the
    // handler counts 0, 1, 2, … along the list.
    QStringList listed() {
        QStringList names;
        hid->enumerate([&](platform::HidDevice& device, int index) {
            EXPECT_EQ(index, names.size());
            names << device.productName();
            // true asks enumeration to go on; a false return stops it (see 565).
            return true;
        });
        return names;
    }
};

TEST_F(HotplugTest, EnumerationOrderIsFixed) {
    sim::SimConfig config;
    config.unrelatedPlugged = true;
    config.bootPlugged = true;
    // start restarts the simulation with the extra devices. The expected order is the same however
    // the config sets them.
    start(config);
    EXPECT_EQ(listed(), (QStringList{"Quivra Tracker", "Quivra RavadOrora", "USB Optical Mouse",
                                     "YNQ-Boot"}));
    hid->enumerate([](platform::HidDevice& device, int) {
        EXPECT_TRUE(device.path().startsWith("sim:")) << device.path().toStdString();
        return true;
    });

    int calls = 0;
    // The handler returns true on its first call (1 < 2) and false on its second, so exactly 2
    // calls prove that enumeration stops there.
    hid->enumerate([&](platform::HidDevice&, int) { return ++calls < 2; });
    EXPECT_EQ(calls, 2) << "enumeration stops when the handler says so";
}

TEST_F(HotplugTest, IdentifiersOfTheDevices) {
    sim::SimConfig config;
    config.bootPlugged = true;
    start(config);
    const platform::HidAttributes t = tracker->attributes();
    EXPECT_EQ(t.vendorId, config.tracker.vendorId);
    EXPECT_EQ(t.productId, config.tracker.productId);
    EXPECT_EQ(t.release, 0x0102);
    EXPECT_EQ(tracker->featureReportLength(), 65);
    platform::HidDevice* boot = open("YNQ-Boot");
    ASSERT_NE(boot, nullptr);
    EXPECT_EQ(boot->attributes().vendorId, 0x1209);
    EXPECT_EQ(boot->attributes().productId, 0xB007);

    // Devices already open follow the new length, because it is read again on each call.
    hid->setReportLength(17);
    EXPECT_EQ(tracker->featureReportLength(), 17) << "asked afresh every time";
    EXPECT_EQ(indicator->featureReportLength(), 17);
}

// The first rescan notifies even with no change, and the next one with the same devices stays
// silent.
TEST_F(HotplugTest, FirstRescanAlwaysNotifiesLaterOnlyOnChange) {
    Notifications seen(hid.get());
    hid->deviceChange();
    EXPECT_EQ(seen.changed, 1);
    hid->deviceChange();
    EXPECT_EQ(seen.changed, 1);
}

TEST_F(HotplugTest, PluggingQueuesOneCoalescedRescan) {
    // A baseline rescan, so its forced first notification is spent before the counting starts.
    hid->deviceChange();
    Notifications seen(hid.get());

    hid->plugTracker(false);
    hid->plugIndicator(false);
    hid->plugUnrelated(true);
    EXPECT_FALSE(hid->trackerPlugged());
    EXPECT_EQ(seen.changed, 0) << "the notification goes through the event loop";
    // Plugging only changes the simulated hardware; the list still holds the two devices of the
    // baseline rescan until the queued rescan runs.
    EXPECT_EQ(listed().size(), 2) << "the list is the one of the last rescan";

    pump();
    EXPECT_EQ(seen.changed, 1);
    // One pump runs the rescan. It gives the two unplugs in plug order, then a single
    // deviceChanged, and the list then holds only the device just plugged in.
    EXPECT_EQ(seen.unplugged, (std::vector<platform::HidDevice*>{tracker, indicator}));
    EXPECT_EQ(seen.changedBeforeUnplug, 0) << "unplug notifications come first";
    EXPECT_EQ(listed(), QStringList{"USB Optical Mouse"});

    pump();
    EXPECT_EQ(seen.changed, 1) << "one burst, one rescan";
    // The tracker is already out, so this changes nothing and queues no rescan.
    hid->plugTracker(false); // no change at all
    pump();
    EXPECT_EQ(seen.changed, 1);
}

// Counts the rescans the hotplug notifications ask for.
class CountingController : public sim::SimHidController {
public:
    using sim::SimHidController::SimHidController;
    // Counts every rescan request before passing it on, so the test sees how many the plug calls
    // queued.
    void deviceChange() override {
        ++rescans;
        sim::SimHidController::deviceChange();
    }
    int rescans = 0;
};

// No fixture and no pump here. QCoreApplication::processEvents delivers the queued rescan: three
// plugs in a row give one, a later plug gives one more, and an empty event queue gives none.
TEST(HotplugBurstTest, ABurstOfPlugsAsksForOneRescan) {
    CountingController hid;
    hid.plugTracker(false);
    hid.plugIndicator(false);
    hid.plugUnrelated(true);
    EXPECT_EQ(hid.rescans, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(hid.rescans, 1);
    hid.plugTracker(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(hid.rescans, 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(hid.rescans, 2);
}

TEST_F(HotplugTest, UnpluggedDeviceLivesUntilCheckedIn) {
    hid->deviceChange();
    // The fixture leaves two devices checked out, so two objects are live.
    ASSERT_EQ(hid->liveDeviceCount(), 2);
    hid->plugTracker(false);
    pump();
    // The unplugged object is not freed while checked out. Its requests fail with ENODEV, but its
    // fields stay readable.
    EXPECT_EQ(hid->liveDeviceCount(), 2) << "still checked out";
    EXPECT_FALSE(command(tracker, 0x1D));
    EXPECT_EQ(tracker->lastError(), ENODEV);
    EXPECT_FALSE(get(tracker));
    EXPECT_EQ(tracker->lastError(), ENODEV);
    EXPECT_EQ(tracker->productName(), "Quivra Tracker") << "the object is still readable";

    // Checking in frees an unplugged device at once. A repeated or null check-in leaves the count
    // alone.
    hid->checkIn(tracker);
    EXPECT_EQ(hid->liveDeviceCount(), 1);
    hid->checkIn(tracker); // a second check-in of the same pointer is ignored
    hid->checkIn(nullptr);
    EXPECT_EQ(hid->liveDeviceCount(), 1);
}

TEST_F(HotplugTest, DeviceNotCheckedOutIsFreedByTheRescan) {
    // A checked-in device that is still plugged in is closed (EBADF) but stays alive as long as
    // the enumerated list holds it.
    hid->checkIn(indicator);
    EXPECT_FALSE(command(indicator, 0x0B, {0x11, 1, 0, 0})) << "checked in: closed";
    EXPECT_EQ(indicator->lastError(), EBADF);
    hid->plugIndicator(false);
    EXPECT_EQ(hid->liveDeviceCount(), 2) << "still in the enumerated list";
    pump();
    // The rescan drops it from the list, and nothing else holds it, so it is freed.
    EXPECT_EQ(hid->liveDeviceCount(), 1);
}

TEST_F(HotplugTest, PluggingAgainMakesAFreshDevice) {
    const QString oldPath = tracker->path();
    hid->tracker().on = true;
    hid->tracker().eeprom[50] = 0x42;
    hid->plugTracker(false);
    hid->plugTracker(true);
    pump();
    // Three live objects: the old tracker, still checked out, the indicator, and the fresh tracker
    // object.
    EXPECT_EQ(hid->liveDeviceCount(), 3);
    platform::HidDevice* fresh = open("Quivra Tracker");
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, tracker);
    EXPECT_NE(fresh->path(), oldPath);
    // Replugging simulates power-up: the device is off, the EEPROM keeps its byte 50, and RAM is
    // loaded from it.
    EXPECT_FALSE(hid->tracker().on) << "power-up";
    EXPECT_EQ(hid->tracker().eeprom[50], 0x42) << "the EEPROM keeps its contents";
    EXPECT_EQ(hid->tracker().ram[50], 0x42) << "RAM is loaded from the EEPROM";
    EXPECT_TRUE(command(fresh, 0x1D));
    // The old object stays dead even though the same hardware is back under a new path.
    EXPECT_FALSE(command(tracker, 0x1D));
}

TEST_F(HotplugTest, CheckOutRules) {
    const int opens = hid->openCount();
    // The fixture's two check-outs. Failed check-outs at 697 to 699 must not change this count.
    EXPECT_EQ(opens, 2);
    EXPECT_EQ(hid->checkOutByIndex(0), nullptr) << "already checked out";
    EXPECT_EQ(hid->checkOutByIndex(-1), nullptr);
    EXPECT_EQ(hid->checkOutByIndex(2), nullptr);
    EXPECT_EQ(hid->openCount(), opens);

    hid->checkIn(tracker);
    EXPECT_EQ(hid->checkOutByIndex(0), tracker) << "checked in, it can be opened again";
    EXPECT_EQ(hid->openCount(), opens + 1);

    // Unplugged after the list was taken: the open fails and says why.
    hid->checkIn(indicator);
    Notifications seen(hid.get());
    hid->plugIndicator(false);
    EXPECT_EQ(hid->checkOutByIndex(1), nullptr);
    ASSERT_EQ(seen.problems.size(), 1);
    EXPECT_TRUE(seen.problems[0].contains("sim:indicator")) << seen.problems[0].toStdString();
}

// The parameter picks the device the hand-over runs on: true for the tracker, false for the
// indicator.
class BootloaderTest : public HotplugTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BootloaderTest, PrimeThenGoHandsOverToYnqBoot) {
    const bool ofTracker = GetParam();
    platform::HidDevice* device = ofTracker ? tracker : indicator;
    hid->deviceChange();
    Notifications seen(hid.get());

    // Not directly after each other: nothing happens.
    ASSERT_TRUE(command(device, 0x3B));
    ASSERT_TRUE(command(device, 0x00));
    ASSERT_TRUE(command(device, 0x55));
    ASSERT_TRUE(command(device, 0x55));
    EXPECT_FALSE(hid->bootDevicePlugged());

    // 0x3B directly followed by 0x55 on the same device unplugs it at once and plugs in the boot
    // device. The other device stays. Before any pump, further requests fail with ENODEV.
    ASSERT_TRUE(command(device, 0x3B));
    ASSERT_TRUE(command(device, 0x55));
    EXPECT_TRUE(hid->bootDevicePlugged());
    EXPECT_EQ(hid->trackerPlugged(), !ofTracker);
    EXPECT_EQ(hid->indicatorPlugged(), ofTracker);
    EXPECT_FALSE(command(device, 0x1D));
    EXPECT_EQ(device->lastError(), ENODEV);

    // After one rescan there is one unplug and one change. The list holds the remaining device,
    // then the boot device, and the device's boot counter is 1.
    pump();
    EXPECT_EQ(seen.unplugged, std::vector<platform::HidDevice*>{device});
    EXPECT_EQ(seen.changed, 1);
    EXPECT_EQ(listed(),
              (QStringList{ofTracker ? "Quivra RavadOrora" : "Quivra Tracker", "YNQ-Boot"}));
    EXPECT_EQ(ofTracker ? hid->tracker().bootEntries : hid->indicator().bootEntries, 1);
}

// Readable instance names in place of gtest's default 0 and 1.
INSTANTIATE_TEST_SUITE_P(Devices, BootloaderTest, ::testing::Bool(), [](const auto& instance) {
    return instance.param ? "Tracker" : "Indicator";
});

TEST_F(HotplugTest, WireLogHoldsEveryRequestInOrder) {
    sim::SimConfig config;
    // A report length of 10 makes every recorded payload exactly 10 bytes long.
    config.reportLength = 10;
    start(config);
    ASSERT_TRUE(command(tracker, 0x1B, {1, 2, 3, 4}));
    ASSERT_TRUE(get(tracker));
    ASSERT_TRUE(command(indicator, 0x0B, {0x11, 125, 0, 0}));
    // Makes the next get fail; it is still logged, with ok false and no bytes.
    hid->faults().getFails = 1;
    EXPECT_FALSE(get(tracker));

    const auto& wire = hid->wire();
    ASSERT_EQ(wire.size(), 4U);
    using K = sim::WireRecord::Kind;
    EXPECT_EQ(wire[0].kind, K::Set);
    EXPECT_EQ(wire[0].device, "tracker");
    EXPECT_EQ(wire[0].bytes, QByteArray::fromHex("59a55a1b010203040000"));
    EXPECT_TRUE(wire[0].ok);
    EXPECT_EQ(wire[1].kind, K::Get);
    EXPECT_EQ(wire[1].bytes, QByteArray::fromHex("591b3930000000000000"));
    EXPECT_EQ(wire[2].device, "indicator");
    EXPECT_EQ(wire[2].bytes, QByteArray::fromHex("59a55a0b117d00000000"));
    EXPECT_EQ(wire[3].kind, K::Get);
    EXPECT_FALSE(wire[3].ok);
    EXPECT_TRUE(wire[3].bytes.isEmpty());

    hid->clearWire();
    EXPECT_TRUE(hid->wire().empty());
}

// Stamps come from the controller's own clock, checked against elapsedMs taken before and after.
TEST_F(HotplugTest, WireRecordsCarryTheControllersMonotonicClock) {
    constexpr qint64 kPauseMs = 30;
    const qint64 before = hid->elapsedMs();
    ASSERT_TRUE(command(tracker, 0x1D));
    // The only gap that is checked has a lower bound; scheduling may make it longer but never
    // shorter.
    QThread::msleep(kPauseMs);
    ASSERT_TRUE(get(tracker));
    hid->faults().setFails = 1;
    EXPECT_FALSE(command(indicator, 0x0B, {0x77, 0, 0, 0})); // failed requests are stamped too

    const auto& wire = hid->wire();
    ASSERT_EQ(wire.size(), 3U);
    EXPECT_GE(wire[0].atMs, before);
    EXPECT_GE(wire[1].atMs - wire[0].atMs, kPauseMs); // the clock measures the gap from below
    EXPECT_GE(wire[2].atMs, wire[1].atMs);
    EXPECT_LE(wire[2].atMs, hid->elapsedMs());
}

} // namespace

namespace {

TEST_F(HotplugTest, BoundedWireLogKeepsTheLatestRecordsInOrder) {
    sim::SimConfig config;
    config.reportLength = 10;
    // Keeps only the latest 8 records.
    config.wireLimit = 8;
    start(config);
    // 3000 histogram requests, each numbered in its payload, each followed by its reply.
    for (int i = 0; i < 3000; ++i) {
        // The request number goes into the payload as low byte, high byte. 2999 = 0x0BB7 is sent
        // as {0xB7, 0x0B}, and 2999 fits in 16 bits.
        ASSERT_TRUE(command(tracker, 0x1B, {uint8_t(i & 0xFF), uint8_t(i >> 8)}));
        ASSERT_TRUE(get(tracker));
    }
    const auto& wire = hid->wire();
    ASSERT_EQ(wire.size(), 8U) << "the latest 8 and no more";
    for (std::size_t r = 0; r < wire.size(); r += 2) {
        SCOPED_TRACE(r);
        // r = 0, 2, 4, 6 map to requests 2996, 2997, 2998, 2999.
        const int request = 2996 + int(r / 2); // the last four requests, oldest first
        EXPECT_EQ(wire[r].kind, sim::WireRecord::Kind::Set);
        // Rebuilds the number from record bytes 4 and 5, the request's first two payload bytes at
        // this report length.
        EXPECT_EQ(uint8_t(wire[r].bytes[4]) | uint8_t(wire[r].bytes[5]) << 8, request);
        EXPECT_EQ(wire[r + 1].kind, sim::WireRecord::Kind::Get);
        // Uses the nanosecond stamp; a reply is never stamped earlier than its request.
        EXPECT_LE(wire[r].atNs, wire[r + 1].atNs);
    }
}

} // namespace
