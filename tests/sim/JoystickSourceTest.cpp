// The simulated joysticks: which are listed and how they are named, the states they read, and
// the notifications that make polling unnecessary.
#include "SimFixture.h"

#include "sim/Crc16.h"
#include "sim/SimJoysticks.h"

#include <functional>

using namespace simtest;

namespace joysticksourcetest {
namespace {

constexpr uint8_t kOn = 0x1D, kSetCentre = 0x1A, kOffReturnCentre = 0x18;
constexpr int32_t kCentre = 32767;

// Counts a joystick's inputPending.
struct PendingCounter {
    // The lambda is connected with context as its receiver object, so Qt drops the connection when
    // the counter, and with it context, is destroyed before its joystick.
    explicit PendingCounter(platform::Joystick& joystick) {
        QObject::connect(&joystick, &platform::Joystick::inputPending, &context,
                         [this] { ++count; });
    }
    QObject context;
    // The number of inputPending notifications delivered so far; it moves only when the event loop
    // runs.
    int count = 0;
};

class JoystickSourceTest : public SimFixture {
protected:
    // The source is built over the controller that SimFixture::SetUp creates. Tests that call
    // start() again build a new source the same way before using it.
    void SetUp() override {
        SimFixture::SetUp();
        source = sim::CreateSimJoystickSource(*hid);
    }

    // Product names in the order Enumerate gives them; the listing test compares whole lists, so
    // the order matters.
    QStringList names() {
        QStringList list;
        for (const platform::JoystickInfo& info : source->Enumerate()) {
            list << info.productName;
        }
        return list;
    }

    // Opens and acquires the listed joystick with this name; null when there is none.
    std::unique_ptr<platform::Joystick> acquire(const QString& name) {
        // A freshly opened joystick must report itself unacquired and then accept Acquire. If
        // either check fails the joystick is still returned, so callers assert that it is
        // non-null.
        for (const platform::JoystickInfo& info : source->Enumerate()) {
            if (info.productName == name) {
                std::unique_ptr<platform::Joystick> joystick = source->Open(info);
                EXPECT_TRUE(joystick && !joystick->Acquired());
                EXPECT_TRUE(joystick && joystick->Acquire());
                return joystick;
            }
        }
        ADD_FAILURE() << "no joystick named " << name.toStdString();
        return nullptr;
    }

    // ReadState must succeed here. Tests that expect a failing read call ReadState themselves.
    static platform::JoystickState read(platform::Joystick& joystick) {
        platform::JoystickState state;
        EXPECT_TRUE(joystick.ReadState(state));
        return state;
    }

    std::unique_ptr<platform::JoystickSource> source;
    const QString trackerName = QStringLiteral("Quivra Tracker");
    const QString gamepadName = QStringLiteral("Quivra Sim Gamepad");
};

TEST_F(JoystickSourceTest, ListsTheTrackerThenTheGamepadWhilePlugged) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QStringList listed;
    };
    const Case cases[] = {
        {"at start: the tracker only", [] {}, {"Quivra Tracker"}},
        {"gamepad plugged",
         [this] { hid->plugGamepad(true); },
         {"Quivra Tracker", "Quivra Sim Gamepad"}},
        {"tracker unplugged",
         [this] {
             hid->plugGamepad(true);
             hid->plugTracker(false);
         },
         {"Quivra Sim Gamepad"}},
        {"tracker in its bootloader",
         [this] {
             // After these two tracker commands the boot device is plugged, and the list is empty:
             // neither the boot device nor the tracker is listed.
             ASSERT_TRUE(command(tracker, 0x3B));
             ASSERT_TRUE(command(tracker, 0x55));
             ASSERT_TRUE(hid->bootDevicePlugged());
         },
         {}},
        {"tracker away restarting after a parameter write",
         [this] {
             // The whole block in one write frame (0xA5, 0x87, length, address, CRC, data),
             // which fits one report of 256 bytes; a stored frame restarts the tracker.
             sim::SimConfig config;
             config.reportLength = 256;
             // A restart time of a minute keeps the tracker away for the rest of the case, so the
             // list is taken while it restarts.
             config.restartAfterWriteMs = 60000;
             start(config);
             // start() replaced the controller, so the source is built again over the new one.
             source = sim::CreateSimJoystickSource(*hid);
             const Bytes data(sim::kBlockSize, 0x11);
             const uint16_t crc = sim::crc16Modbus(data);
             // The length goes in as kBlockSize with a zero high byte, the address as two zero
             // bytes, then the CRC low byte first.
             Bytes frame{0xA5,
                         0x87,
                         sim::kBlockSize,
                         0,
                         0,
                         0,
                         static_cast<uint8_t>(crc & 0xFF),
                         static_cast<uint8_t>(crc >> 8)};
             frame.insert(frame.end(), data.begin(), data.end());
             ASSERT_TRUE(send(tracker, frame));
             ASSERT_TRUE(hid->trackerRestarting());
         },
         {}},
        {"both plugged out and in again",
         [this] {
             // Unplugging and plugging in again leaves each controller listed once, the tracker
             // first.
             hid->plugGamepad(true);
             hid->plugGamepad(false);
             hid->plugTracker(false);
             hid->plugTracker(true);
             hid->plugGamepad(true);
         },
         {"Quivra Tracker", "Quivra Sim Gamepad"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh simulator with only the tracker plugged, so nothing a
        // previous case plugged carries over. The source is rebuilt over the new controller.
        start(sim::SimConfig{});
        source = sim::CreateSimJoystickSource(*hid);
        c.arrange();
        EXPECT_EQ(names(), c.listed);
    }

    // Identities: the tracker's are those of its HID device; a trimmed product name.
    sim::SimConfig config;
    // The spaces and tab around the configured product name are trimmed away in productName.
    config.tracker.product = QStringLiteral("  Quivra Tracker \t");
    config.gamepadPlugged = true;
    start(config);
    source = sim::CreateSimJoystickSource(*hid);
    const std::vector<platform::JoystickInfo> infos = source->Enumerate();
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0].productName, trackerName);
    EXPECT_EQ(infos[0].vendorId, config.tracker.vendorId);
    EXPECT_EQ(infos[0].productId, config.tracker.productId);
    EXPECT_EQ(infos[1].productName, gamepadName);
    EXPECT_EQ(infos[1].vendorId, config.gamepad.vendorId);
    // The two entries need distinct instanceId values, even though both come from the same
    // simulator.
    EXPECT_NE(infos[0].instanceId, infos[1].instanceId);
    EXPECT_EQ(source->backendName(), QStringLiteral("simulator"));
}

TEST_F(JoystickSourceTest, TrackerAxesFollowTheHeadWhileOn) {
    std::unique_ptr<platform::Joystick> joystick = acquire(trackerName);
    ASSERT_TRUE(joystick);
    hid->setHead(90.0, 45.0);
    // This read comes before kOn: the head has moved, but the axes still read kCentre.
    platform::JoystickState state = read(*joystick);
    EXPECT_EQ(state.x, kCentre) << "off: the axes hold";
    EXPECT_EQ(state.y, kCentre);

    ASSERT_TRUE(command(tracker, kOn));
    struct Head {
        double yaw, pitch;
        int32_t x, y;
    };
    // The expected values spread yaw over -180..180 and pitch over -90..90 across 0..65535. A
    // quarter turn of yaw (90) reads 49151. Pitch 10 reads 36408, about 100/180 of 65535.
    const Head heads[] = {
        {0.0, 0.0, kCentre, kCentre}, {90.0, 45.0, 49151, 49151},
        {-90.0, -45.0, 16384, 16384}, {180.0, 90.0, 65535, 65535},
        {-180.0, -90.0, 0, 0},        {270.0, 10.0, 16384, 36408}, // yaw wraps to -90
    };
    for (const Head& h : heads) {
        SCOPED_TRACE(testing::Message() << "head " << h.yaw << ", " << h.pitch);
        hid->setHead(h.yaw, h.pitch);
        state = read(*joystick);
        EXPECT_EQ(state.x, h.x);
        EXPECT_EQ(state.y, h.y);
        // At every head position the read matches the tracker's own axisX and axisY fields.
        EXPECT_EQ(state.x, hid->tracker().axisX);
        EXPECT_EQ(state.y, hid->tracker().axisY);
        // The tracker reports no buttons: every entry stays zero while the head moves.
        EXPECT_EQ(state.buttons, (std::array<uint8_t, platform::kJoystickButtons>{}));
    }
}

TEST_F(JoystickSourceTest, GamepadButtonsAreBytesOf0x80AndItsAxesRestCentred) {
    hid->pressGamepadButton(3, true); // unplugged: ignored
    hid->plugGamepad(true);
    EXPECT_EQ(hid->gamepad().buttons, (std::array<uint8_t, 128>{})) << "nothing held over";
    std::unique_ptr<platform::Joystick> joystick = acquire(gamepadName);
    ASSERT_TRUE(joystick);

    // Index 128 and index -1 fall outside 0..127 and are ignored, so only entries 0, 11 and 127
    // read as kJoystickPressed.
    for (int index : {0, 11, 127, 128, -1}) {
        hid->pressGamepadButton(index, true);
    }
    platform::JoystickState state = read(*joystick);
    std::array<uint8_t, platform::kJoystickButtons> expected{};
    expected[0] = expected[11] = expected[127] = platform::kJoystickPressed;
    EXPECT_EQ(state.buttons, expected);
    // Pressing buttons leaves the gamepad's axes at kCentre.
    EXPECT_EQ(state.x, kCentre);
    EXPECT_EQ(state.y, kCentre);

    // Releasing one button clears only its entry; entries 0 and 127 stay pressed.
    hid->pressGamepadButton(11, false);
    expected[11] = 0;
    EXPECT_EQ(read(*joystick).buttons, expected);

    // Unplugging releases every button: a gamepad plugged in again starts with none held.
    hid->plugGamepad(false);
    hid->plugGamepad(true);
    EXPECT_EQ(hid->gamepad().buttons, (std::array<uint8_t, 128>{}));
}

TEST_F(JoystickSourceTest, InputPendingOnceUntilReadAndOnlyForChanges) {
    hid->plugGamepad(true);
    std::unique_ptr<platform::Joystick> pad = acquire(gamepadName);
    std::unique_ptr<platform::Joystick> head = acquire(trackerName);
    ASSERT_TRUE(pad && head);
    PendingCounter padPending(*pad), headPending(*head);

    // Each step, then the event loop; the counts are totals since the start.
    struct Step {
        const char* what;
        std::function<void()> act;
        int pad, head;
        bool readAfter; // both joysticks read after the step
    };
    // In this table, the second press adds nothing because the first notification has not yet been
    // read. The release in the quick-click step is told only after that step's read, which is why
    // the pad total goes from 3 to 4 in the next step even though that step touches only the head.
    const Step steps[] = {
        {"a button pressed", [this] { hid->pressGamepadButton(2, true); }, 1, 0, false},
        {"another one before any read", [this] { hid->pressGamepadButton(4, true); }, 1, 0, true},
        {"released after the read", [this] { hid->pressGamepadButton(2, false); }, 2, 0, true},
        // A quick click: the read shows the press, and the release is told after that read.
        {"pressed and released in one turn",
         [this] {
             hid->pressGamepadButton(5, true);
             hid->pressGamepadButton(5, false);
         },
         3, 0, true},
        {"the head moves while the tracker is off", [this] { hid->setHead(40.0, 10.0); }, 4, 0,
         false},
        {"switched on: the axes take the head", [this] { command(tracker, kOn); }, 4, 1, true},
        {"a histogram request changes no axis", [this] { command(tracker, 0x1B); }, 4, 1, false},
        {"the head moves", [this] { hid->setHead(-40.0, 0.0); }, 4, 2, false},
        {"and again before the read", [this] { hid->setHead(-20.0, 5.0); }, 4, 2, true},
        {"set centre: the axes go to the centre",
         [this] {
             // The step only checks that the axes return to the centre from where the last move
             // left them, and that this notifies once.
             command(tracker, kSetCentre, {1, 2, 3, 4});
         },
         4, 3, true},
        {"off returning to the centre, already there",
         [this] { command(tracker, kOffReturnCentre); }, 4, 3, false},
    };
    // Head totals: the head stays at 0 while the tracker is off and reaches 1 on kOn. The
    // histogram request adds nothing. Two moves before one read give one notification. Set centre
    // adds one more. Switching off when the axes are already centred adds none.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // Notifications are delivered from the event loop, so each total is checked only after
        // pump().
        pump();
        EXPECT_EQ(padPending.count, step.pad);
        EXPECT_EQ(headPending.count, step.head);
        if (step.readAfter) {
            read(*pad);
            read(*head);
        }
    }

    // An unacquired joystick tells nothing; acquired again it starts from the state then.
    pad->Unacquire();
    hid->pressGamepadButton(7, true);
    pump();
    EXPECT_EQ(padPending.count, 4);
    ASSERT_TRUE(pad->Acquire());
    pump();
    EXPECT_EQ(padPending.count, 4);
    hid->pressGamepadButton(8, true);
    pump();
    EXPECT_EQ(padPending.count, 5);
}

// A press let go before the reader comes (a click between two polls) is read once as pressed,
// then as released; a press the reader already holds is let go before a new one shows.
TEST_F(JoystickSourceTest, EveryPressIsReadEvenWhenLetGoBeforeTheRead) {
    constexpr int kButton = 5;
    struct Case {
        const char* name;
        std::vector<std::function<void(platform::Joystick&)>> before; // acts and reads first
        std::vector<bool> reads; // then button kButton in each following read
    };
    // press(down) builds a step that sets kButton through the controller; readOnce is a step that
    // reads the pad the way a poll between clicks would.
    const auto press = [this](bool down) {
        return [this, down](platform::Joystick&) { hid->pressGamepadButton(kButton, down); };
    };
    const auto readOnce = [](platform::Joystick& pad) { read(pad); };
    // Trace of the fourth case: the read in its steps sees the press. The release and the new
    // click follow, and the later reads give false (the held press let go), true (the new click),
    // then false.
    const Case cases[] = {
        {"a quick click", {press(true), press(false)}, {true, false, false}},
        {"two quick clicks count once",
         {press(true), press(false), press(true), press(false)},
         {true, false, false}},
        {"held across reads", {press(true)}, {true, true, true}},
        {"a quick click while the reader holds the last press",
         {press(true), readOnce, press(false), press(true), press(false)},
         {false, true, false, false}},
        {"let go and pressed again while the reader holds the press",
         {press(true), readOnce, press(false), press(true)},
         {false, true, true}},
    };
    hid->plugGamepad(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case releases kButton and acquires a new pad, so it starts with the button up and a
        // pad that has read nothing.
        hid->pressGamepadButton(kButton, false);
        std::unique_ptr<platform::Joystick> pad = acquire(gamepadName);
        ASSERT_TRUE(pad);
        PendingCounter pending(*pad);
        for (const auto& step : c.before)
            step(*pad);
        pump();
        // However many presses and releases came before the pump, a single notification is
        // counted.
        EXPECT_EQ(pending.count, 1) << "the reader is told once";
        std::vector<bool> seen;
        for (std::size_t i = 0; i < c.reads.size(); ++i)
            seen.push_back(read(*pad).buttons[kButton] != 0);
        EXPECT_EQ(seen, c.reads);
    }
}

TEST_F(JoystickSourceTest, NotificationsComeFromTheEventLoop) {
    hid->plugGamepad(true);
    std::unique_ptr<platform::Joystick> pad = acquire(gamepadName);
    ASSERT_TRUE(pad);
    PendingCounter pending(*pad);
    int changes = 0;
    QObject::connect(source.get(), &platform::JoystickSource::controllersChanged, source.get(),
                     [&changes] { ++changes; });
    // Both changes happen without an event loop turn, so neither counter may move until pump()
    // runs.
    hid->pressGamepadButton(1, true);
    hid->plugTracker(false);
    EXPECT_EQ(pending.count, 0) << "not inside the change";
    EXPECT_EQ(changes, 0);
    pump();
    EXPECT_EQ(pending.count, 1);
    EXPECT_EQ(changes, 1);
}

TEST_F(JoystickSourceTest, ReadFailsOnceItsControllerIsUnplugged) {
    struct Case {
        const char* name;
        QString joystick;
        // plug points to the SimHidController method that plugs this case's controller, so one
        // loop covers both the tracker and the gamepad.
        void (sim::SimHidController::*plug)(bool);
    };
    const Case cases[] = {
        {"tracker", trackerName, &sim::SimHidController::plugTracker},
        {"gamepad", gamepadName, &sim::SimHidController::plugGamepad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(sim::SimConfig{});
        hid->plugGamepad(true);
        source = sim::CreateSimJoystickSource(*hid);
        // The listing is kept from before the unplug, so its stale entry can be opened later.
        const std::vector<platform::JoystickInfo> before = source->Enumerate();
        std::unique_ptr<platform::Joystick> joystick = acquire(c.joystick);
        ASSERT_TRUE(joystick);
        PendingCounter pending(*joystick);

        (hid.get()->*c.plug)(false);
        pump();
        EXPECT_EQ(pending.count, 1) << "the reader learns at once";
        platform::JoystickState state;
        // The state is prefilled with marks, which show that a failing ReadState writes nothing.
        state.x = 12345;
        state.buttons[9] = 1;
        EXPECT_FALSE(joystick->ReadState(state));
        EXPECT_EQ(state.x, 12345) << "the state is left untouched";
        EXPECT_EQ(state.buttons[9], 1);

        // Plugged in again it is another controller: the old joystick stays dead and quiet.
        (hid.get()->*c.plug)(true);
        pump();
        EXPECT_FALSE(joystick->ReadState(state));
        EXPECT_EQ(pending.count, 1);
        for (const platform::JoystickInfo& old : before) {
            if (old.productName == c.joystick) {
                EXPECT_EQ(source->Open(old), nullptr) << "its old enumeration is gone";
            }
        }
        // A new enumeration gives a working joystick for the controller that was plugged in again.
        std::unique_ptr<platform::Joystick> again = acquire(c.joystick);
        ASSERT_TRUE(again);
        platform::JoystickState fresh;
        EXPECT_TRUE(again->ReadState(fresh));
    }

    // Not acquired: no read.
    std::unique_ptr<platform::Joystick> idle = source->Open(source->Enumerate().front());
    ASSERT_TRUE(idle);
    platform::JoystickState state;
    EXPECT_FALSE(idle->ReadState(state));
}

TEST_F(JoystickSourceTest, ControllersChangedWhenTheTrackerOrTheGamepadComesOrGoes) {
    int changes = 0;
    QObject::connect(source.get(), &platform::JoystickSource::controllersChanged, source.get(),
                     [&changes] { ++changes; });
    struct Step {
        const char* what;
        std::function<void()> act;
        int changes; // total
    };
    // Unplugging and replugging the gamepad within one turn still counts as one change, because it
    // comes back as another controller. Button presses and the indicator never count.
    const Step steps[] = {
        {"gamepad plugged", [this] { hid->plugGamepad(true); }, 1},
        {"a button press is no change", [this] { hid->pressGamepadButton(0, true); }, 1},
        {"the indicator is no controller", [this] { hid->plugIndicator(false); }, 1},
        {"gamepad out and in within one turn: another controller",
         [this] {
             hid->plugGamepad(false);
             hid->plugGamepad(true);
         },
         2},
        {"tracker unplugged", [this] { hid->plugTracker(false); }, 3},
        {"tracker plugged", [this] { hid->plugTracker(true); }, 4},
        {"gamepad unplugged", [this] { hid->plugGamepad(false); }, 5},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        pump();
        EXPECT_EQ(changes, step.changes);
    }
}

TEST_F(JoystickSourceTest, AGoneSimulatorListsAndReadsNothing) {
    hid->plugGamepad(true);
    std::unique_ptr<platform::Joystick> pad = acquire(gamepadName);
    ASSERT_TRUE(pad);
    // The controller is destroyed while the source and an acquired pad outlive it. The fixture's
    // tracker and indicator handles are cleared along with it.
    hid.reset();
    tracker = indicator = nullptr;
    EXPECT_TRUE(source->Enumerate().empty());
    platform::JoystickState state;
    EXPECT_FALSE(pad->ReadState(state));
}

} // namespace
} // namespace joysticksourcetest
