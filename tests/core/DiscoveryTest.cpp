// Device discovery: status lines and the update hint, plugging and unplugging, the rescan
// timer, the LED greeting, devices without a feature report, duplicate identifiers.
#include "CoreFixture.h"

#include <QTimer>

namespace coretest {
namespace {

struct HintCase {
    const char* name;
    uint16_t release;
    const char* fmwVer;
    int bootButton;
    QString line;
};

class StatusLineTest : public CoreTest, public ::testing::WithParamInterface<HintCase> {};

TEST_P(StatusLineTest, ShowsNameVersionAndHint) {
    const HintCase& c = GetParam();
    WriteConfig(QByteArray("[Dest]\nVID=0x1209\nPID=0xA7B1\nFmwVer=") + c.fmwVer + "\nBootButton=" +
                QByteArray::number(c.bootButton) + "\n[Source]\nVID=0x1209\nPID=0xA7B2\n");
    simConfig.tracker.release = c.release;
    simConfig.tracker.product = QStringLiteral(" Quivra Tracker ");
    Start();
    EXPECT_EQ(core->TrackerStatusLine(), c.line);
    EXPECT_EQ(core->Devices.TrackJoyName, "Quivra Tracker"); // trimmed; the line keeps the blanks
}

const QString kHint = QStringLiteral(" (Требуется обновление прошивки)");
INSTANTIATE_TEST_SUITE_P(
    Versions, StatusLineTest,
    ::testing::Values(
        HintCase{"same", 0x0102, "01.02", 1, " Quivra Tracker  [Ver: 01.02]"},
        HintCase{"newer_expected", 0x0102, "01.03", 1, " Quivra Tracker  [Ver: 01.02]" + kHint},
        HintCase{"empty_expected", 0x0102, "", 1, " Quivra Tracker  [Ver: 01.02]" + kHint},
        HintCase{"lower_case", 0x1A2B, "1a.2b", 1, " Quivra Tracker  [Ver: 1A.2B]" + kHint},
        HintCase{"hex_digits", 0x1A2B, "1A.2B", 1, " Quivra Tracker  [Ver: 1A.2B]"},
        HintCase{"no_boot_button", 0x0102, "01.03", 0, " Quivra Tracker  [Ver: 01.02]"},
        HintCase{"boot_button_2", 0x0102, "01.03", 2, " Quivra Tracker  [Ver: 01.02]"}),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(CoreTest, UnplugAndPlugTheTracker) {
    WriteConfig();
    Start();
    core->TrackerOn();
    ASSERT_TRUE(core->TrackerOnState());
    logged.clear();

    sim->plugTracker(false);
    ASSERT_TRUE(WaitFor([&] { return core->TrackerStatusLine() == core::kDisconnected; }));
    EXPECT_FALSE(core->Devices.TrackYnqHid);
    EXPECT_EQ(core->Devices.DestHid, nullptr);
    EXPECT_EQ(logged, std::vector<QString>{core::kTrackerMissingLog});
    EXPECT_TRUE(core->FirstRunTracker);
    EXPECT_FALSE(core->TrackerOnState());
    EXPECT_FALSE(core->TrackerLampVisible());
    EXPECT_EQ(core->IndicatorStatusLine(), "Quivra RavadOrora [Ver: 01.02]");

    sim->clearWire();
    sim->plugTracker(true);
    ASSERT_TRUE(WaitFor([&] { return core->TrackerStatusLine() != core::kDisconnected; }));
    EXPECT_EQ(core->TrackerStatusLine(), "Quivra Tracker [Ver: 01.02]");
    EXPECT_EQ(Codes("tracker"), std::vector<int>{0x18}); // switched off once more
    EXPECT_FALSE(core->FirstRunTracker);
}

TEST_F(CoreTest, UnplugTheIndicator) {
    WriteConfig();
    Start();
    sim->plugIndicator(false);
    ASSERT_TRUE(WaitFor([&] { return core->IndicatorStatusLine() == core::kDisconnected; }));
    EXPECT_FALSE(core->Devices.RavadOroraYnqHid);
    EXPECT_EQ(core->Devices.SrcHid, nullptr);
    EXPECT_EQ(logged, std::vector<QString>{core::kIndicatorMissingLog});
}

struct RescanCase {
    const char* name;
    bool tracker, indicator;
    int rescans; // asked for by one tmCheckUSB tick
};

class RescanTest : public CoreTest, public ::testing::WithParamInterface<RescanCase> {};

TEST_P(RescanTest, RescansOnlyWhileADeviceIsMissing) {
    const RescanCase& c = GetParam();
    WriteConfig();
    simConfig.trackerPlugged = c.tracker;
    simConfig.indicatorPlugged = c.indicator;
    Start();
    const int before = sim->deviceChanges;
    core->tmCheckUSBTimer();
    EXPECT_EQ(sim->deviceChanges - before, c.rescans);
    EXPECT_TRUE(core->tmCheckUSB.isActive());
}

INSTANTIATE_TEST_SUITE_P(Presence, RescanTest,
                         ::testing::Values(RescanCase{"both", true, true, 0},
                                           RescanCase{"no_tracker", false, true, 1},
                                           RescanCase{"no_indicator", true, false, 1},
                                           RescanCase{"none", false, false, 1}),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(CoreTest, RescanTimerFindsALatePluggedDevice) {
    WriteConfig();
    simConfig.indicatorPlugged = false;
    Start();
    const int before = sim->deviceChanges;
    ASSERT_TRUE(WaitFor([&] { return sim->deviceChanges > before; })); // the 2 s timer ticked
}

TEST_F(CoreTest, LedGreetingOnEveryScan) {
    WriteConfig();
    Start();
    sim->clearWire();
    view.calls.clear();
    sim->plugUnrelated(true); // any change of the system's HID devices runs a full scan
    ASSERT_TRUE(WaitFor([&] { return view.Called("UpdateSettings(true)"); }));
    std::vector<QByteArray> leds;
    for (const QByteArray& b : Written("indicator"))
        leds.push_back(b.left(8).toHex(' '));
    EXPECT_EQ(leds, (std::vector<QByteArray>{
                        "59 a5 5a 0b 03 00 00 00", // blue off
                        "59 a5 5a 0b 55 7d 00 ff", // red on (infrared 125, red 255)
                        "59 a5 5a 0b 05 00 00 00", // red off
                        "59 a5 5a 0b 33 7d ff 00", // blue on
                        "59 a5 5a 0b 03 00 00 00", // blue off
                        "59 a5 5a 0b 11 7d 00 00", // ready: infrared only, tracker off
                    }));
    EXPECT_TRUE(Written("tracker").empty()); // not a first run: no switch-off
    for (const QByteArray& b : Written("indicator"))
        EXPECT_EQ(b.size(), 65); // padded to the report length
}

// Leaving cuts the greeting's pauses short, whether it began before the scan or while the
// greeting waited; its LED commands still all go out. The pauses here are far longer than any
// test may run, so a greeting that waited them out would never let the scan end.
TEST_F(CoreTest, LedGreetingEndsAtOnceWhenLeaving) {
    WriteConfig();
    waits.LedGreeting = 24 * 3600 * 1000;
    const struct {
        const char* name;
        bool duringThePause; // else before the scan
    } cases[] = {{"leaving begins before the scan", false},
                 {"leaving begins during the first pause", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto controller = std::make_unique<sim::SimHidController>(simConfig);
        sim::SimHidController& devices = *controller;
        core = std::make_unique<TDmTrackCpl>(OptionsOver(std::move(controller)));
        view.Attach(*core);
        if (!c.duringThePause)
            core->BeginLeaving();
        bool leaveQueued = false;
        // The red LED comes on right before the first pause; leaving begins from the event loop,
        // which only the pause runs.
        QObject::connect(&devices, &sim::SimHidController::modelChanged, [&] {
            if (c.duringThePause && devices.indicator().redOn && !leaveQueued) {
                leaveQueued = true;
                QTimer::singleShot(0, core.get(), [this] { core->BeginLeaving(); });
            }
        });
        core->DataModuleCreate();
        EXPECT_EQ(leaveQueued, c.duringThePause);
        std::vector<QByteArray> leds;
        for (const sim::WireRecord& r : devices.wire())
            if (r.kind == sim::WireRecord::Kind::Set && r.device == QStringLiteral("indicator"))
                leds.push_back(r.bytes.left(8).toHex(' '));
        const std::vector<QByteArray> greeting{
            "59 a5 5a 0b 55 7d 00 ff", // red on
            "59 a5 5a 0b 05 00 00 00", // red off
            "59 a5 5a 0b 33 7d ff 00", // blue on
            "59 a5 5a 0b 03 00 00 00", // blue off
            "59 a5 5a 0b 11 7d 00 00", // ready
        };
        EXPECT_NE(std::search(leds.begin(), leds.end(), greeting.begin(), greeting.end()),
                  leds.end())
            << "the greeting's LED commands did not all go out";
        core.reset();
    }
}

TEST_F(CoreTest, DeviceWithoutFeatureReportTakesNoRole) {
    WriteConfig();
    Start();
    sim->faults().zeroReportLength = true;
    sim->plugTracker(false);
    ASSERT_TRUE(WaitFor([&] { return core->TrackerStatusLine() == core::kDisconnected; }));
    const int before = scans;
    sim->plugTracker(true);
    ASSERT_TRUE(WaitFor([&] { return scans > before; }));
    EXPECT_EQ(core->TrackerStatusLine(), core::kDisconnected);
    EXPECT_FALSE(core->Devices.TrackYnqHid);
    const int opened = sim->openCount();
    ASSERT_GT(opened, 0);

    // Kept checked out while it is there; unplugged, it goes back to the controller, which can
    // then let it go (on hidraw: close its handle). Every plug cycle alike.
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        const int scansBefore = scans;
        sim->plugTracker(false);
        ASSERT_TRUE(WaitFor([&] { return scans > scansBefore; }));
        EXPECT_EQ(sim->liveDeviceCount(), 1) << "only the indicator is left";
        const int scansUnplugged = scans;
        sim->plugTracker(true);
        ASSERT_TRUE(WaitFor([&] { return scans > scansUnplugged; }));
        EXPECT_EQ(sim->openCount(), opened + cycle + 1); // the new device is checked out again
        EXPECT_EQ(sim->liveDeviceCount(), 2);
    }
}

} // namespace
} // namespace coretest
