// Events run inside every device request, so a device scan can run in the middle of a parameter
// read. When that scan finds another tracker, the block being read belongs to the one that was
// there before: the read must leave the need for a read standing, or that block could be written
// into the tracker found now. Likewise when the tracker leaves between two attempts of a read:
// the read ends, and the need it took stands again.
#include "CoreFixture.h"
#include "FakeHidDevice.h"

#include "sim/Firmware.h"

#include <algorithm>
#include <cstring>

namespace coretest {
namespace {

class SwapController;

// A device answering through the simulator's tracker firmware (the indicator too: it only gets
// LED commands, echoed); armed, it has a second tracker plugged in (and the scan run) while its
// last reply report of a long read is on its way.
class FirmwareTracker : public FakeHidDevice {
public:
    FirmwareTracker(SwapController& controller, QString path, uint16_t pid = 0xA7B1)
        : FakeHidDevice(std::move(path), pid), controller_(controller), firmware_(model, faults) {}
    bool setFeature(const uint8_t* report, std::size_t size) override {
        FakeHidDevice::setFeature(report, size);
        firmware_.receive(std::span<const uint8_t>(report, size), reply_);
        return true;
    }
    bool getFeature(uint8_t* buffer, std::size_t size) override;

    sim::TrackerModel model;
    sim::Faults faults;
    bool swapOnLastReport = false;
    bool leaveOnLastReport = false;

private:
    SwapController& controller_;
    sim::TrackerFirmware firmware_;
    sim::PendingReply reply_;
};

class SwapController : public FakeHidController<FirmwareTracker> {
public:
    // Another tracker is plugged in; the scan runs at once, as a hotplug handled during a request.
    void PlugAnotherTracker() {
        devices.push_back(std::make_unique<FirmwareTracker>(*this, "tracker-2"));
        emit deviceChanged();
    }
    // The device is unplugged; the core hears of it at once, as of a hotplug during a request.
    void Unplug(FirmwareTracker* device) { emit deviceUnplugged(device); }
};

bool FirmwareTracker::getFeature(uint8_t* buffer, std::size_t size) {
    std::memset(buffer + 1, 0, size - 1);
    const sim::PendingReply::Entry* entry = reply_.current();
    if (!entry)
        return true;
    std::copy_n(entry->bytes.begin() + 1, std::min(entry->bytes.size(), size) - 1, buffer + 1);
    const bool lastOfSeveral =
        reply_.reports.size() > 1 && reply_.next + 1 == reply_.reports.size();
    reply_.advance();
    if (lastOfSeveral && std::exchange(swapOnLastReport, false))
        controller_.PlugAnotherTracker();
    if (lastOfSeveral && std::exchange(leaveOnLastReport, false))
        controller_.Unplug(this);
    return true;
}

TEST_F(CoreTest, AReadDuringWhichAnotherTrackerIsFoundLeavesTheNeedForARead) {
    const struct {
        const char* name;
        bool badCrc; // the read fails after its attempts: it still answered nothing for the new one
    } cases[] = {{"read intact", false}, {"read failed", true}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        view.messages.clear();
        WriteConfig(QByteArray(kConfig).replace("Count=3", "Count=1"));
        auto controller = std::make_unique<SwapController>();
        SwapController* fake = controller.get();
        fake->devices.push_back(std::make_unique<FirmwareTracker>(*fake, "tracker-1"));
        fake->devices.push_back(std::make_unique<FirmwareTracker>(*fake, "indicator", 0xA7B2));
        TDmTrackCpl c(OptionsOver(std::move(controller)));
        view.Attach(c);
        c.DataModuleCreate();
        FirmwareTracker& first = *fake->devices[0];
        ASSERT_EQ(c.Devices.DestHid, &first);

        // Without a scan meanwhile the read satisfies the need.
        c.Commands.TrackerGetEEPROM();
        ASSERT_TRUE(c.Commands.LastEEPROMReadOk());
        ASSERT_FALSE(c.Track_Need_Read);

        first.faults.wrongCrc = testCase.badCrc ? -1 : 0;
        first.swapOnLastReport = true;
        c.Commands.TrackerGetEEPROM();
        ASSERT_FALSE(first.swapOnLastReport) << "the read never reached its last report";
        ASSERT_EQ(fake->devices.size(), 3u);
        FirmwareTracker& second = *fake->devices[2];
        EXPECT_EQ(c.Devices.DestHid, &second) << "the tracker found meanwhile took the role";
        EXPECT_EQ(c.Commands.LastEEPROMReadOk(), !testCase.badCrc);
        EXPECT_TRUE(c.Track_Need_Read) << "the scan during the read was forgotten";
        EXPECT_FALSE(c.Commands.BlockReadIntact());

        // The block of the first tracker never reaches the second.
        c.Raw[10] = 0x42;
        c.Commands.TrackerSetEEPROM();
        EXPECT_FALSE(c.Commands.LastEEPROMWriteOk());
        EXPECT_EQ(second.model.acceptedWrites, 0);
        EXPECT_EQ(second.writes, 0);
    }
}

TEST_F(CoreTest, AReadWhoseTrackerLeavesBetweenAttemptsLeavesTheNeedForARead) {
    WriteConfig(); // three attempts
    auto controller = std::make_unique<SwapController>();
    SwapController* fake = controller.get();
    fake->devices.push_back(std::make_unique<FirmwareTracker>(*fake, "tracker-1"));
    fake->devices.push_back(std::make_unique<FirmwareTracker>(*fake, "indicator", 0xA7B2));
    TDmTrackCpl c(OptionsOver(std::move(controller)));
    view.Attach(c);
    c.DataModuleCreate();
    FirmwareTracker& tracker = *fake->devices[0];
    ASSERT_EQ(c.Devices.DestHid, &tracker);
    ASSERT_TRUE(c.Track_Need_Read) << "the scan that found the tracker asks for a read";

    // The first attempt fails its CRC, and the tracker leaves with its last report.
    tracker.faults.wrongCrc = -1;
    tracker.leaveOnLastReport = true;
    c.Commands.TrackerGetEEPROM();
    ASSERT_FALSE(tracker.leaveOnLastReport) << "the read never reached its last report";
    EXPECT_FALSE(c.Devices.TrackerReady());
    EXPECT_FALSE(c.Commands.LastEEPROMReadOk());
    EXPECT_TRUE(c.Track_Need_Read) << "the read that ended unanswered took the need with it";
    EXPECT_FALSE(c.Commands.BlockReadIntact());
}

} // namespace
} // namespace coretest
