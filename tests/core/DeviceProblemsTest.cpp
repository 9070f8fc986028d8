// Devices that cannot be opened (no permission) or that another program holds: the core logs
// and tells each problem once, not at every rescan, and lists what the last scan ran into; a
// busy device is listed in BusyDevices and taken as soon as it is free; once a scan runs into no
// problem (also with only one of the devices attached) the problems count as over and a new
// failure is told again.
#include "CoreFixture.h"
#include "FakeHidDevice.h"

namespace coretest {
namespace {

// Check-out of the device at `failing` fails while `failure` is set: with problem() or, when
// `busy`, with deviceBusy(), as the hidraw backend does.
class RefusingController : public platform::HidController {
public:
    std::vector<std::unique_ptr<FakeHidDevice>> devices;
    std::size_t failing = 0;
    QString failure;
    bool busy = false;

    void enumerate(const EnumerateFn& fn) override {
        for (std::size_t i = 0; i < devices.size(); ++i)
            if (!fn(*devices[i], static_cast<int>(i)))
                break;
    }
    platform::HidDevice* checkOutByIndex(int index) override {
        FakeHidDevice& d = *devices.at(static_cast<std::size_t>(index));
        if (d.checkedOut)
            return nullptr;
        if (static_cast<std::size_t>(index) == failing && !failure.isEmpty()) {
            if (busy)
                emit deviceBusy(failure);
            else
                emit problem(failure);
            return nullptr;
        }
        d.checkedOut = true;
        return &d;
    }
    void checkIn(platform::HidDevice* device) override {
        static_cast<FakeHidDevice*>(device)->checkedOut = false;
    }
    void deviceChange() override { emit deviceChanged(); }
    QString backendName() const override { return QStringLiteral("refusing"); }
};

TEST_F(CoreTest, DeviceProblemsAreToldOnceAndAgainAfterTheyWereOver) {
    const struct {
        const char* name;
        bool busy;
        bool indicatorAttached;
        QString failure;
    } cases[] = {
        {"permission", false, true,
         QStringLiteral("Cannot open /dev/hidraw3 (Permission denied): use quivractl udev-rule")},
        {"busy", true, true, QStringLiteral("Node (/dev/hidraw3) is in use by another program")},
        // A user with the tracker alone: the notice must not outlive the problem.
        {"busy, no indicator", true, false,
         QStringLiteral("Node (/dev/hidraw3) is in use by another program")},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        view.log.clear();
        WriteConfig();
        auto controller = std::make_unique<RefusingController>();
        controller->devices.push_back(std::make_unique<FakeHidDevice>("/dev/hidraw3", 0xA7B1));
        if (tc.indicatorAttached)
            controller->devices.push_back(std::make_unique<FakeHidDevice>("/dev/hidraw4", 0xA7B2));
        controller->failure = tc.failure;
        controller->busy = tc.busy;
        RefusingController* fake = controller.get();
        TDmTrackCpl c(OptionsOver(std::move(controller)));
        view.Attach(c);
        QStringList told;
        int resolved = 0;
        QObject::connect(&c, &TDmTrackCpl::deviceProblem,
                         [&](const QString& message) { told << message; });
        QObject::connect(&c, &TDmTrackCpl::deviceProblemsResolved, [&] { ++resolved; });
        c.DataModuleCreate();
        const auto loggedTimes = [&] {
            return std::count_if(view.log.begin(), view.log.end(),
                                 [&](const QString& line) { return line.contains(tc.failure); });
        };

        // The first scan and three rescans of tmCheckUSB: one notice, one log line.
        for (int i = 0; i < 3; ++i)
            c.tmCheckUSBTimer();
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].startsWith(tc.failure)) << told[0].toStdString();
        EXPECT_EQ(loggedTimes(), 1);
        EXPECT_FALSE(c.Devices.TrackerPresent());
        EXPECT_EQ(c.TrackerStatusLine(), core::kDisconnected);
        EXPECT_EQ(c.BusyDevices(), tc.busy ? QStringList{tc.failure} : QStringList{});
        EXPECT_EQ(c.ScanProblems(), QStringList{tc.failure}); // for quivractl's refusal
        EXPECT_EQ(resolved, 0);

        // Fixed (permission given, the other program ended): the next rescan takes the device.
        fake->failure.clear();
        c.tmCheckUSBTimer();
        EXPECT_TRUE(c.Devices.TrackerPresent());
        EXPECT_TRUE(c.BusyDevices().isEmpty());
        EXPECT_TRUE(c.ScanProblems().isEmpty());
        EXPECT_EQ(resolved, 1);

        // Further rescans change nothing.
        c.tmCheckUSBTimer();
        EXPECT_EQ(resolved, 1);
        EXPECT_EQ(told.size(), 1);

        // The same failure later (unplugged, plugged in again): told again.
        emit fake->deviceUnplugged(fake->devices[0].get());
        fake->devices[0] = std::make_unique<FakeHidDevice>("/dev/hidraw3", 0xA7B1);
        fake->failure = tc.failure;
        fake->deviceChange();
        EXPECT_EQ(told.size(), 2);
        EXPECT_EQ(loggedTimes(), 2);
    }
}

} // namespace
} // namespace coretest
