// Two attached devices with the tracker's identifiers: the last one enumerated takes the role,
// the earlier one is checked in and its channel freed; unplugging the one without the role
// leaves the working one alone.
#include "CoreFixture.h"
#include "FakeHidDevice.h"

namespace coretest {
namespace {

using FakeController = FakeHidController<FakeHidDevice>;

TEST_F(CoreTest, LastEnumeratedTwinTakesTheRole) {
    WriteConfig();
    auto controller = std::make_unique<FakeController>();
    controller->devices.push_back(std::make_unique<FakeHidDevice>("A", 0xA7B1));
    controller->devices.push_back(std::make_unique<FakeHidDevice>("B", 0xA7B1));
    FakeController* fake = controller.get();
    TDmTrackCpl c(OptionsOver(std::move(controller)));
    view.Attach(c);
    c.DataModuleCreate();

    FakeHidDevice& a = *fake->devices[0];
    FakeHidDevice& b = *fake->devices[1];
    EXPECT_EQ(c.Devices.DestHid, &b);
    ASSERT_TRUE(c.Devices.TrackYnqHid);
    EXPECT_EQ(c.Devices.TrackYnqHid->CurrDev(), &b);
    EXPECT_EQ(fake->events, (std::vector<std::string>{"out:A", "out:B", "in:A"}));
    EXPECT_FALSE(a.checkedOut);
    EXPECT_EQ(a.writes, 0); // the first-run switch-off went to the role holder
    EXPECT_GT(b.writes, 0);

    emit fake->deviceUnplugged(&a); // not the role holder: nothing changes
    EXPECT_EQ(c.Devices.DestHid, &b);
    emit fake->deviceUnplugged(&b);
    EXPECT_EQ(c.Devices.DestHid, nullptr);
    EXPECT_FALSE(c.Devices.TrackYnqHid);
    EXPECT_EQ(fake->events.back(), "in:B");
}

} // namespace
} // namespace coretest
