// A device may leave while one of its requests is on its way: a request to a USB device waits
// off the Qt thread, whose events (the unplug among them) run meanwhile. The device's channel
// must outlive the request and the device be checked in only once the request has returned.
#include "CoreFixture.h"
#include "FakeHidDevice.h"

namespace coretest {
namespace {

class LeavingController;

// The indicator: its first LED report is followed by the unplug, delivered while the report is
// still on its way.
class LeavingDevice : public FakeHidDevice {
public:
    LeavingDevice(LeavingController& controller, QString path, uint16_t pid)
        : FakeHidDevice(std::move(path), pid), controller_(controller) {}
    bool setFeature(const uint8_t* report, std::size_t size) override;
    bool leaveOnNextSet = false;
    bool inRequest = false;

private:
    LeavingController& controller_;
};

class LeavingController : public FakeHidController<LeavingDevice> {
public:
    void Leave(LeavingDevice* device) { emit deviceUnplugged(device); }

protected:
    std::string CheckInEvent(const LeavingDevice& d) const override {
        return std::string(d.inRequest ? "in during request:" : "in:") + d.path().toStdString();
    }
};

bool LeavingDevice::setFeature(const uint8_t* report, std::size_t size) {
    const bool ok = FakeHidDevice::setFeature(report, size);
    if (std::exchange(leaveOnNextSet, false)) {
        inRequest = true;
        controller_.Leave(this);
        inRequest = false;
    }
    return ok;
}

TEST_F(CoreTest, AnIndicatorThatLeavesDuringAnLedReportIsCheckedInAfterIt) {
    WriteConfig();
    auto controller = std::make_unique<LeavingController>();
    LeavingController* fake = controller.get();
    fake->devices.push_back(std::make_unique<LeavingDevice>(*fake, "tracker", 0xA7B1));
    fake->devices.push_back(std::make_unique<LeavingDevice>(*fake, "indicator", 0xA7B2));
    TDmTrackCpl c(OptionsOver(std::move(controller)));
    view.Attach(c);
    c.DataModuleCreate();
    LeavingDevice& indicator = *fake->devices[1];
    ASSERT_EQ(c.Devices.SrcHid, &indicator);

    indicator.leaveOnNextSet = true;
    c.Commands.SetLedBlue(true);
    EXPECT_FALSE(indicator.leaveOnNextSet) << "no LED report was sent";
    EXPECT_EQ(c.Devices.SrcHid, nullptr);
    EXPECT_FALSE(c.Devices.RavadOroraYnqHid);
    ASSERT_FALSE(fake->events.empty());
    EXPECT_EQ(fake->events.back(), "in:indicator");
}

} // namespace
} // namespace coretest
