// The command set against the simulated devices: report bytes, presence rules, LED patterns,
// the set-centre checks and texts, and the parameter read with its retries.
#include "CoreFixture.h"

namespace coretest {
namespace {

// Fixture for the command tests. It writes the default configuration before each test, and
// StartClean then starts the core and wipes whatever the start-up produced, so each assertion sees
// only the test's own command.
class CommandTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // Without this file, Start would take the missing-configuration path and end through the
        // exit timer.
        WriteConfig();
    }
    // Clearing after Start drops the start-up scan's reports, log entries and messages. Counts
    // such as Codes, Leds and logged then cover the command under test alone.
    void StartClean() {
        Start();
        sim->clearWire();
        logged.clear();
        view.messages.clear();
    }
    // LED reports to the indicator as "mask ir blue red".
    std::vector<QByteArray> Leds() const {
        // Only reports to the indicator whose byte 3 is 0x0B are kept, and of each only bytes 4..7
        // are returned as spaced hex. For example, a report with 0B at byte 3 followed by 11 7D 00
        // 00 yields "11 7d 00 00".
        std::vector<QByteArray> out;
        for (const QByteArray& b : Written("indicator"))
            if (static_cast<uint8_t>(b.at(3)) == 0x0B)
                out.push_back(b.mid(4, 4).toHex(' '));
        return out;
    }
    // Unplugs the tracker when the flag is true, and otherwise the indicator. It waits for that
    // device's status line to read disconnected, then clears the wire so the unplug traffic is not
    // counted. An ASSERT here ends only this helper, so the test keeps running with the failure
    // recorded.
    void Unplug(bool tracker) {
        tracker ? sim->plugTracker(false) : sim->plugIndicator(false);
        ASSERT_TRUE(WaitFor([&] {
            return (tracker ? core->TrackerStatusLine() : core->IndicatorStatusLine()) ==
                   core::kDisconnected;
        }));
        sim->clearWire();
    }
};

// One row per command: the member to call, the device it must reach, whether it needs the other
// device too, and the first four bytes expected on the wire.
struct CommandCase {
    const char* name;
    // A pointer to a parameterless member of TDmTrackCpl, invoked through core.get()->*run.
    void (TDmTrackCpl::*run)();
    const char* target;     // device the command goes to
    bool needsPartner;      // the other device must be attached too
    QByteArray firstReport; // bytes 0..3 of the first report to the target
    bool readFirst = false; // sends only a block read before (the parameter write)
};

// Each command row is crossed with partnerPlugged true and false, so every command is tried both
// with the other device present and alone.
class PresenceTest : public CommandTest,
                     public ::testing::WithParamInterface<std::tuple<CommandCase, bool>> {};

TEST_P(PresenceTest, SendsOnlyWithTheRequiredDevices) {
    const auto& [c, partnerPlugged] = GetParam();
    // The target is compared as bytes, so any target other than "tracker" is handled as the
    // indicator.
    const bool toTracker = QByteArray(c.target) == "tracker";
    StartClean();
    // The parameter write is preceded by a block read that must succeed. Its traffic is then
    // cleared, so sent.front() is the write's own first report and not the read's.
    if (c.readFirst) {
        core->TrackerGetEEPROM();
        ASSERT_TRUE(core->Commands.LastEEPROMReadOk());
        sim->clearWire();
    }
    // Unplug(!toTracker) removes the device that is not the target; for a tracker command this is
    // the indicator.
    if (!partnerPlugged)
        Unplug(!toTracker);
    (core.get()->*c.run)();
    const std::vector<QByteArray> sent = Written(c.target);
    // A report must go out when the partner is plugged or the command does not need one. TrackerOn
    // alone must still send, while TrackRestart alone must send nothing.
    const bool expectSent = partnerPlugged || !c.needsPartner;
    // ASSERT stops the test here, so front() below is never called on an empty vector.
    ASSERT_EQ(!sent.empty(), expectSent);
    if (expectSent) {
        EXPECT_EQ(sent.front().left(4).toHex(' '), c.firstReport);
        // Every command's first report is 65 bytes long, whatever its content.
        EXPECT_EQ(sent.front().size(), 65);
    }
}

// The restart and boot rows for the tracker and for the indicator share the same four bytes, so
// only the target device tells them apart. Only the last five rows are expected to go out without
// the partner, and only TrackerSetEEPROM has readFirst set.
const CommandCase kCommands[] = {
    {"TrackRestart", &TDmTrackCpl::TrackRestart, "tracker", true, "59 a5 5a 00"},
    {"TrackerClearParams", &TDmTrackCpl::TrackerClearParams, "tracker", true, "59 a5 5a 01"},
    {"TrackClbrStart", &TDmTrackCpl::TrackClbrStart, "tracker", true, "59 a5 5a 02"},
    {"TrackClbrSave", &TDmTrackCpl::TrackClbrSave, "tracker", true, "59 a5 5a 03"},
    {"TrackClbrReset", &TDmTrackCpl::TrackClbrReset, "tracker", true, "59 a5 5a 04"},
    {"TrackerGetEEPROM", &TDmTrackCpl::TrackerGetEEPROM, "tracker", true, "59 a5 c5 7c"},
    {"TrackerGetRAM", &TDmTrackCpl::TrackerGetRAM, "tracker", true, "59 a5 c6 7c"},
    {"TrackerSetEEPROM", &TDmTrackCpl::TrackerSetEEPROM, "tracker", true, "59 a5 87 7c", true},
    {"TrackerGotoBoot", &TDmTrackCpl::TrackerGotoBoot, "tracker", true, "59 a5 5a 3b"},
    {"RavadOroraRestart", &TDmTrackCpl::RavadOroraRestart, "indicator", true, "59 a5 5a 00"},
    {"RavadOroraGotoBoot", &TDmTrackCpl::RavadOroraGotoBoot, "indicator", true, "59 a5 5a 3b"},
    {"TrackerOn", &TDmTrackCpl::TrackerOn, "tracker", false, "59 a5 5a 1d"},
    {"TrackerOffReturnCenter", &TDmTrackCpl::TrackerOffReturnCenter, "tracker", false,
     "59 a5 5a 18"},
    {"TrackerOffCurrentValue", &TDmTrackCpl::TrackerOffCurrentValue, "tracker", false,
     "59 a5 5a 19"},
    {"TrackerSetCenter", &TDmTrackCpl::TrackerSetCenter, "tracker", false, "59 a5 5a 1a"},
    {"TrackerResetCenter", &TDmTrackCpl::TrackerResetCenter, "tracker", false, "59 a5 5a 1e"},
};

// Combine gives 16 rows times 2 states, which is 32 cases, named for example
// "TrackRestart_partner" and "TrackRestart_alone".
INSTANTIATE_TEST_SUITE_P(Commands, PresenceTest,
                         ::testing::Combine(::testing::ValuesIn(kCommands), ::testing::Bool()),
                         [](const auto& instance) {
                             return std::string(std::get<0>(instance.param).name) +
                                    (std::get<1>(instance.param) ? "_partner" : "_alone");
                         });

// The boot command sends two reports to the tracker, 0x3B and then 0x55. The simulator must count
// exactly one boot entry and show the boot device as attached.
TEST_F(CommandTest, GotoBootSendsBothStepsAndTheDeviceLeaves) {
    StartClean();
    core->TrackerGotoBoot();
    EXPECT_EQ(Codes("tracker"), (std::vector<int>{0x3B, 0x55}));
    EXPECT_EQ(sim->tracker().bootEntries, 1);
    EXPECT_TRUE(sim->bootDevicePlugged());
}

// The four expected bytes are those Leds() extracts: the mask followed by the three brightness
// bytes.
struct LedCase {
    const char* name;
    std::function<void(TDmTrackCpl&)> run;
    QByteArray bytes; // mask, infrared, blue, red
};

class LedTest : public CommandTest, public ::testing::WithParamInterface<LedCase> {};

TEST_P(LedTest, SendsMaskAndBrightness) {
    StartClean();
    // 300 does not fit in one byte: 300 − 256 = 44 = 0x2C, the "2c" of the blue_on row. Red 200 is
    // 0xC8 and infrared 125 is 0x7D.
    core->Profile.BrightLedBlue = 300; // the low byte goes out: 44
    core->Profile.BrightLedRed = 200;
    core->Profile.BrightLedIR = 125;
    GetParam().run(*core);
    // Each LED call must produce exactly one LED report to the indicator.
    EXPECT_EQ(Leds(), std::vector<QByteArray>{GetParam().bytes});
}

// Every switch-on row also carries the infrared brightness 7d next to its own colour. Every off
// row, including SetLedOff, carries zeros in all three brightness bytes.
INSTANTIATE_TEST_SUITE_P(
    Leds, LedTest,
    ::testing::Values(LedCase{"ir_on", [](TDmTrackCpl& c) { c.SetLedIr(true); }, "11 7d 00 00"},
                      LedCase{"ir_off", [](TDmTrackCpl& c) { c.SetLedIr(false); }, "01 00 00 00"},
                      LedCase{"blue_on", [](TDmTrackCpl& c) { c.SetLedBlue(true); }, "33 7d 2c 00"},
                      LedCase{"blue_off", [](TDmTrackCpl& c) { c.SetLedBlue(false); },
                              "03 00 00 00"},
                      LedCase{"red_on", [](TDmTrackCpl& c) { c.SetLedRed(true); }, "55 7d 00 c8"},
                      LedCase{"red_off", [](TDmTrackCpl& c) { c.SetLedRed(false); }, "05 00 00 00"},
                      LedCase{"off", [](TDmTrackCpl& c) { c.SetLedOff(); }, "77 00 00 00"}),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(CommandTest, OnAndOffFollowTheExchange) {
    StartClean();
    view.calls.clear();
    core->TrackerOn();
    EXPECT_TRUE(core->TrackerOnState());
    EXPECT_TRUE(sim->tracker().on);
    EXPECT_TRUE(core->TrackerLampVisible());
    EXPECT_TRUE(view.Called("lamp:on"));
    EXPECT_TRUE(view.Called("buttons:on"));
    // Before: infrared only (state false at the start); after: infrared, then blue.
    EXPECT_EQ(Leds(), (std::vector<QByteArray>{"11 7d 00 00", "11 7d 00 00", "05 00 00 00",
                                               "33 7d ff 00"}));
    // Clearing the wire and the view calls lets the switch-off sequence be checked on its own.
    sim->clearWire();
    view.calls.clear();
    core->TrackerOffCurrentValue();
    EXPECT_FALSE(core->TrackerOnState());
    EXPECT_FALSE(sim->tracker().on);
    EXPECT_TRUE(sim->tracker().offKeepsValue);
    EXPECT_TRUE(view.Called("axis:off")); // the lamp went out
    EXPECT_EQ(Leds(), (std::vector<QByteArray>{"11 7d 00 00", "77 00 00 00"}));
}

// getFails −1 makes every get to the tracker fail. The on state and the lamp then stay off, and of
// the indicator's lights only the infrared one is left lit.
TEST_F(CommandTest, OnWithSilentTrackerShowsInfraredOnly) {
    StartClean();
    sim->faults().target = sim::FaultTarget::Tracker;
    sim->faults().getFails = -1;
    core->TrackerOn();
    EXPECT_FALSE(core->TrackerOnState());
    EXPECT_FALSE(core->TrackerLampVisible());
    EXPECT_TRUE(sim->indicator().irOn);
    EXPECT_FALSE(sim->indicator().blueOn);
    EXPECT_FALSE(sim->indicator().redOn);
}

// With only the indicator attached, switching off sends nothing to the tracker but still darkens
// the indicator with a single report.
TEST_F(CommandTest, OffWithOnlyTheIndicatorDarkensIt) {
    StartClean();
    Unplug(true);
    core->TrackerOffCurrentValue();
    EXPECT_TRUE(Written("tracker").empty());
    EXPECT_EQ(Leds(), std::vector<QByteArray>{"77 00 00 00"});
}

// The ready pattern without the tracker is three reports: infrared, the 03 mask with zeros, then
// red at full brightness.
TEST_F(CommandTest, ReadyPatternWithoutTracker) {
    StartClean();
    Unplug(true);
    core->ReadyBlick(false);
    EXPECT_EQ(Leds(), (std::vector<QByteArray>{"11 7d 00 00", "03 00 00 00", "55 7d 00 ff"}));
}

// attempts is the expected number of 0x1A reports to the tracker, one per set-centre try.
struct CenterCase {
    const char* name;
    std::function<void(sim::Faults&)> faults;
    QString logged; // empty: no error
    int attempts;
};

class SetCenterTest : public CommandTest, public ::testing::WithParamInterface<CenterCase> {};

TEST_P(SetCenterTest, ReportsItsFailureText) {
    const CenterCase& c = GetParam();
    StartClean();
    // The fault target is set before the case's lambda runs, so every fault field the lambda sets
    // applies to the tracker.
    sim->faults().target = sim::FaultTarget::Tracker;
    c.faults(sim->faults());
    core->TrackerSetCenter();
    const std::vector<int> codes = Codes("tracker");
    // 0x1A is the code that TrackerSetCenter's row in the command table puts at byte 3.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x1A), c.attempts);
    if (c.logged.isEmpty()) {
        EXPECT_TRUE(logged.empty());
        EXPECT_TRUE(Leds().empty());
        EXPECT_TRUE(core->Commands.LastCommandOk());
    } else {
        // The whole failure text must arrive as one log entry. In bad_echo, for example, that
        // entry is eleven " BAD CRC" pieces joined together.
        EXPECT_EQ(logged, std::vector<QString>{c.logged});
        // Red blink, the ready pattern of ErrorBlick, and the command's own.
        EXPECT_EQ(Leds(), (std::vector<QByteArray>{"55 7d 00 ff", "11 7d 00 00", "11 7d 00 00"}));
        EXPECT_FALSE(core->Commands.LastCommandOk());
    }
}

// Concatenates n copies of s, and returns an empty string for n ≤ 0. Repeat(" BAD CRC", 2) gives "
// BAD CRC BAD CRC".
QString Repeat(const QString& s, int n) {
    QString out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Spoils only echo byte 5 + `index` of the next `count` set-centre replies (-1: all of them).
std::function<void(sim::Faults&)> SpoilEchoByte(int index, int count) {
    // index and count are captured by value, so the returned function outlives this call.
    return [index, count](sim::Faults& f) {
        f.centerBadEcho = count;
        f.centerBadEchoByte = index;
    };
}

// Rows that fail on every try send 0x1A eleven times, and a single spoiled try costs exactly one
// extra report. In bad_status_good_echo the command stops after one try. In bad_status_and_echo it
// makes eleven tries but logs only one "Error in center BAD CRC".
INSTANTIATE_TEST_SUITE_P(
    Faults, SetCenterTest,
    ::testing::Values(
        CenterCase{"good", [](sim::Faults&) {}, {}, 1},
        CenterCase{"first_read_fails", [](sim::Faults& f) { f.getFails = 1; }, "Error in FReport",
                   2},
        CenterCase{"writes_fail", [](sim::Faults& f) { f.setFails = -1; }, "Error in FReport", 11},
        CenterCase{"bad_echo", [](sim::Faults& f) { f.centerBadEcho = -1; }, Repeat(" BAD CRC", 11),
                   11},
        CenterCase{"bad_status_and_echo",
                   [](sim::Faults& f) {
                       f.centerBadStatus = -1;
                       f.centerBadEcho = -1;
                   },
                   "Error in center BAD CRC", 11},
        CenterCase{"bad_status_good_echo", [](sim::Faults& f) { f.centerBadStatus = -1; },
                   "Error in center", 1},
        CenterCase{"one_bad_echo", [](sim::Faults& f) { f.centerBadEcho = 1; }, " BAD CRC", 2},
        // Each of the four echo bytes counts on its own: one spoiled byte is a bad echo.
        CenterCase{"echo_byte5_once", SpoilEchoByte(0, 1), " BAD CRC", 2},
        CenterCase{"echo_byte6_once", SpoilEchoByte(1, 1), " BAD CRC", 2},
        CenterCase{"echo_byte7_once", SpoilEchoByte(2, 1), " BAD CRC", 2},
        CenterCase{"echo_byte8_once", SpoilEchoByte(3, 1), " BAD CRC", 2},
        CenterCase{"echo_byte5_always", SpoilEchoByte(0, -1), Repeat(" BAD CRC", 11), 11},
        CenterCase{"echo_byte6_always", SpoilEchoByte(1, -1), Repeat(" BAD CRC", 11), 11},
        CenterCase{"echo_byte7_always", SpoilEchoByte(2, -1), Repeat(" BAD CRC", 11), 11},
        CenterCase{"echo_byte8_always", SpoilEchoByte(3, -1), Repeat(" BAD CRC", 11), 11}),
    [](const auto& instance) { return std::string(instance.param.name); });

// StartWith replaces the default [HID_Read] section before starting. It then raises
// Track_Need_Read, so a test can see whether a read clears it.
class ReadTest : public CommandTest {
protected:
    void StartWith(const QByteArray& readSection) {
        // replace only takes effect when kConfig holds exactly this text; otherwise the default
        // section stays in place.
        WriteConfig(QByteArray(kConfig).replace("[HID_Read]\nInterval=1\nCount=3\n", readSection));
        StartClean();
        core->Track_Need_Read = true;
    }
    // 0xC5 is the code of the TrackerGetEEPROM row, so this counts block-read attempts.
    int LongReads() const {
        const std::vector<int> codes = Codes("tracker");
        return static_cast<int>(std::count(codes.begin(), codes.end(), 0xC5));
    }
};

// With Count=0 no read report goes out at all. The message carries empty brackets, and the flag is
// cleared anyway.
TEST_F(ReadTest, CountZeroMakesNoAttempt) {
    StartWith("[HID_Read]\nInterval=1\nCount=0\n");
    core->TrackerGetEEPROM();
    EXPECT_EQ(LongReads(), 0);
    EXPECT_EQ(view.messages, std::vector<QString>{QStringLiteral("Ошибка чтения параметров []")});
    EXPECT_FALSE(core->Track_Need_Read);
}

TEST_F(ReadTest, RetriesUntilAChunkArrivesIntact) {
    StartWith("[HID_Read]\nInterval=1\nCount=3\n");
    // The first two chunks carry a wrong CRC. The third try, the last one Count=3 allows,
    // succeeds.
    sim->faults().wrongCrc = 2;
    core->TrackerGetEEPROM();
    EXPECT_EQ(LongReads(), 3);
    EXPECT_TRUE(view.messages.empty());
    EXPECT_TRUE(core->Commands.LastEEPROMReadOk());
    EXPECT_FALSE(core->Track_Need_Read);
    EXPECT_TRUE(
        std::equal(sim->tracker().eeprom.begin(), sim->tracker().eeprom.end(), core->Raw.begin()));
}

TEST_F(ReadTest, FinalFailureShowsTheSystemText) {
    StartWith("[HID_Read]\nInterval=1\nCount=2\n");
    sim->faults().wrongCrc = -1; // the gets succeed: no system error, the device is at fault
    core->TrackerGetEEPROM();
    EXPECT_EQ(LongReads(), 2);
    EXPECT_EQ(view.messages, std::vector<QString>{QStringLiteral("Ошибка чтения параметров [") +
                                                  core::kDeviceFaultText + QStringLiteral("]")});
    EXPECT_FALSE(core->Track_Need_Read);

    // The second round makes the gets themselves fail. The exact system text is left open; only
    // its frame is checked, and it must not read "Success".
    view.messages.clear();
    sim->faults().wrongCrc = 0;
    sim->faults().target = sim::FaultTarget::Tracker;
    sim->faults().getFails = -1;
    core->TrackerGetEEPROM();
    ASSERT_EQ(view.messages.size(), 1u);
    const QString text = view.messages.front();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Ошибка чтения параметров [")));
    EXPECT_TRUE(text.endsWith(QLatin1Char(']')));
    EXPECT_NE(text, QStringLiteral("Ошибка чтения параметров [Success]"));
}

// Even with Count=5, the RAM read sends 0xC6 exactly once. Unlike the block read, it leaves
// Track_Need_Read set after failing.
TEST_F(ReadTest, RamReadTriesOnceAndKeepsTheFlag) {
    StartWith("[HID_Read]\nInterval=1\nCount=5\n");
    sim->faults().wrongCrc = -1;
    core->TrackerGetRAM();
    const std::vector<int> codes = Codes("tracker");
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0xC6), 1);
    EXPECT_EQ(view.messages.size(), 1u);
    EXPECT_TRUE(core->Track_Need_Read);
}

// The write needs a successful read first. The changed byte 10 then reaches the simulator, and its
// whole block matches the head of Raw.
TEST_F(ReadTest, WriteStoresTheBlock) {
    StartWith("[HID_Read]\nInterval=1\nCount=3\n");
    core->TrackerGetEEPROM();
    ASSERT_TRUE(core->Commands.LastEEPROMReadOk());
    core->Raw[10] = 0x42;
    core->Raw[200] = 0x99; // beyond the block: never sent
    core->TrackerSetEEPROM();
    EXPECT_TRUE(core->Commands.LastEEPROMWriteOk());
    EXPECT_EQ(sim->tracker().eeprom[10], 0x42);
    EXPECT_TRUE(
        std::equal(sim->tracker().eeprom.begin(), sim->tracker().eeprom.end(), core->Raw.begin()));
}

} // namespace
} // namespace coretest
