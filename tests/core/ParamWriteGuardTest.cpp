// The parameter write sends only a block that a read brought in intact from the tracker attached
// now. After a read that failed or was cut short (its image cleared or partly filled), or after
// the tracker has been found again, a write leaves the tracker's EEPROM exactly as it was; a
// good read makes the write possible again.
#include "CoreFixture.h"

namespace coretest {
namespace {

using sim::ReportFault;

class WriteGuardTest;

struct GuardCase {
    const char* name;
    // Spoils what follows the good read: a failed or interrupted read, or a replug. The tracker
    // is attached and the faults are cleared again afterwards.
    std::function<void(WriteGuardTest&)> spoil;
};

void PrintTo(const GuardCase& c, std::ostream* os) {
    *os << c.name;
}

class WriteGuardTest : public CoreTest, public ::testing::WithParamInterface<GuardCase> {
public:
    void SetUp() override {
        CoreTest::SetUp();
        WriteConfig();                     // three attempts per read
        simConfig.restartAfterWriteMs = 0; // a stored write leaves the tracker attached
        Start();
        ASSERT_TRUE(core->Devices.TrackerReady());
        sim->faults().target = sim::FaultTarget::Tracker;
    }

    // One EEPROM read with the fault armed; the fault is cleared afterwards.
    void ReadWith(const std::function<void(sim::Faults&)>& arm) {
        arm(sim->faults());
        core->TrackerGetEEPROM();
        EXPECT_FALSE(core->Commands.LastEEPROMReadOk()) << "the fault did not spoil the read";
        sim->faults() = sim::Faults{};
        sim->faults().target = sim::FaultTarget::Tracker;
    }
    // A RAM read (the working copy, not the stored block), then an edit the write would store.
    void ReadRamAndEdit() {
        core->TrackerGetRAM();
        EXPECT_TRUE(core->Commands.LastEEPROMReadOk());
        core->Raw[10] = static_cast<uint8_t>(core->Raw[10] ^ 0x5A);
    }
    void Replug() {
        sim->plugTracker(false);
        ASSERT_TRUE(WaitFor([&] { return !core->Devices.TrackerPresent(); }));
        sim->plugTracker(true);
        ASSERT_TRUE(WaitFor([&] { return core->Devices.TrackerReady(); }));
    }
    int LongWrites() const {
        const std::vector<int> codes = Codes(QStringLiteral("tracker"));
        return static_cast<int>(std::count(codes.begin(), codes.end(), 0x87));
    }
    bool Logged(const QString& part) const {
        return std::any_of(logged.begin(), logged.end(),
                           [&](const QString& line) { return line.contains(part); });
    }
};

TEST_P(WriteGuardTest, AfterTheFaultTheWriteLeavesTheEepromAsItWas) {
    // A good read, then an edit the write would store: the guard is what keeps it away.
    core->TrackerGetEEPROM();
    ASSERT_TRUE(core->Commands.LastEEPROMReadOk());
    ASSERT_TRUE(core->Commands.BlockReadIntact());
    const std::array<uint8_t, sim::kBlockSize> before = sim->tracker().eeprom;
    core->Raw[10] = static_cast<uint8_t>(before[10] ^ 0x5A);

    GetParam().spoil(*this);
    ASSERT_TRUE(core->Devices.TrackerReady());
    EXPECT_FALSE(core->Commands.BlockReadIntact());
    sim->clearWire();
    logged.clear();

    core->TrackerSetEEPROM();
    EXPECT_FALSE(core->Commands.LastEEPROMWriteOk());
    EXPECT_EQ(LongWrites(), 0) << "no frame of a write went out";
    EXPECT_EQ(sim->tracker().eeprom, before) << "the EEPROM changed";
    EXPECT_TRUE(Logged(QStringLiteral("nothing written"))) << "the log says why";

    // A good read makes the write possible again, and it stores the edit.
    core->TrackerGetEEPROM();
    ASSERT_TRUE(core->Commands.LastEEPROMReadOk());
    EXPECT_TRUE(core->Commands.BlockReadIntact());
    core->Raw[10] = static_cast<uint8_t>(before[10] ^ 0x5A);
    core->TrackerSetEEPROM();
    EXPECT_TRUE(core->Commands.LastEEPROMWriteOk());
    EXPECT_EQ(sim->tracker().eeprom[10], static_cast<uint8_t>(before[10] ^ 0x5A));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WriteGuardTest,
    ::testing::Values(
        GuardCase{
            "no_reply",
            [](WriteGuardTest& test) { test.ReadWith([](sim::Faults& f) { f.getFails = -1; }); }},
        GuardCase{
            "wrong_crc",
            [](WriteGuardTest& test) { test.ReadWith([](sim::Faults& f) { f.wrongCrc = -1; }); }},
        GuardCase{
            "zero_length_chunk",
            [](WriteGuardTest& test) { test.ReadWith([](sim::Faults& f) { f.zeroChunk = -1; }); }},
        // The tracker leaves the bus while it answers the read's first reply, and comes back.
        GuardCase{"unplug_mid_read",
                  [](WriteGuardTest& test) {
                      test.ReadWith([](sim::Faults& f) {
                          f.reportFault = ReportFault::Unplug;
                          f.reportFaultAt = 1;
                      });
                      test.Replug();
                  }},
        // The block was read intact, but from the tracker before it was unplugged: the one
        // attached now may hold other parameters.
        GuardCase{"replug", [](WriteGuardTest& test) { test.Replug(); }},
        GuardCase{"ram_read_in_between", [](WriteGuardTest& test) { test.ReadRamAndEdit(); }}),
    [](const auto& instance) { return std::string(instance.param.name); });

} // namespace
} // namespace coretest
