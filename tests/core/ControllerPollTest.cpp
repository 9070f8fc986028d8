// The controller poll: presses found by comparing snapshots, dispatch to the binding slots, the
// tracker's axes to the indicator page — and no work while no controller has input.
#include "CoreFixture.h"
#include "FakeJoysticks.h"

namespace coretest {
namespace {

class ControllerPollTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        WriteConfig();
        joysticks = &fake;
    }
    void StartAndSettle() {
        Start();
        Pump(20); // the first poll after the list was built
    }
    // Binds slot `n` (1-based) to `button` of `controller`, counting the slot's runs.
    void Bind(int n, const QString& controller, int button) {
        HotKeyRec& slot = core->Bindings.HotKeys[n - 1];
        slot.InputType = controller;
        slot.Key = button;
        slot.Active = false;
        core->SetHotkeyActive(slot);
        slot.Action = [this, n] { fired.push_back(n); };
    }
    std::vector<std::string> Presses() const {
        std::vector<std::string> out;
        for (const std::string& c : view.calls)
            if (c.rfind("PressButton:", 0) == 0)
                out.push_back(c);
        return out;
    }
    std::vector<std::string> AxisCalls() const {
        std::vector<std::string> out;
        for (const std::string& c : view.calls)
            if (c.rfind("axis:", 0) == 0)
                out.push_back(c);
        return out;
    }

    FakeJoystickSource fake;
    std::vector<int> fired;
};

TEST_F(ControllerPollTest, AHeldButtonIsOnePressAndAReleaseArmsTheNext) {
    auto pad = fake.Add(QStringLiteral("Pad"));
    StartAndSettle();
    Bind(1, QStringLiteral("Pad"), 3);
    ASSERT_TRUE(core->Bindings.HotKeys[0].Active);

    fake.Press(pad, 3, true);
    Pump(20);
    EXPECT_EQ(fired, std::vector<int>{1});

    platform::JoystickState moved = pad->state; // still held, the stick moves
    moved.x = 1000;
    fake.Update(pad, moved);
    Pump(20);
    EXPECT_EQ(fired, std::vector<int>{1});

    fake.Press(pad, 3, false); // a release is only recorded
    Pump(20);
    EXPECT_EQ(fired, std::vector<int>{1});
    fake.Press(pad, 3, true);
    Pump(20);
    EXPECT_EQ(fired, (std::vector<int>{1, 1}));
}

TEST_F(ControllerPollTest, PressesOfOneTickGoToTheCaptureInButtonOrder) {
    auto pad = fake.Add(QStringLiteral("Pad"));
    StartAndSettle();
    Bind(1, QStringLiteral("Pad"), 2);
    core->Bindings.AssigningButton = true; // the capture dialog waits: no slot fires
    platform::JoystickState s = pad->state;
    s.buttons[9] = 0x80;
    s.buttons[2] = 0x80;
    fake.Update(pad, s);
    Pump(20);
    EXPECT_EQ(Presses(), (std::vector<std::string>{"PressButton:Pad,2", "PressButton:Pad,9"}));
    EXPECT_TRUE(fired.empty());
}

TEST_F(ControllerPollTest, SlotMatchingRules) {
    auto first = fake.Add(QStringLiteral("Twin"));
    auto second = fake.Add(QStringLiteral("Twin"));
    auto other = fake.Add(QStringLiteral("Other"));
    StartAndSettle();
    Bind(1, QStringLiteral("Missing"), 5); // its controller is not attached: never active
    Bind(2, QStringLiteral("Twin"), 5);
    Bind(3, QStringLiteral("Twin"), 5); // same button as slot 2: never fires
    EXPECT_FALSE(core->Bindings.HotKeys[0].Active);

    fake.Press(first, 5, true);
    Pump(20);
    fake.Press(second, 5, true); // a controller of the same name fires the same slot
    Pump(20);
    fake.Press(other, 5, true); // another controller's button 5 is not bound
    Pump(20);
    EXPECT_EQ(fired, (std::vector<int>{2, 2}));
}

TEST_F(ControllerPollTest, TheTrackersOwnControllerFeedsTheAxisReadout) {
    auto tracker = fake.Add(QStringLiteral("Quivra Tracker"));
    auto pad = fake.Add(QStringLiteral("Pad"));
    StartAndSettle();
    ASSERT_EQ(core->Devices.TrackJoyName, QStringLiteral("Quivra Tracker"));
    view.calls.clear();

    platform::JoystickState s = tracker->state;
    s.x = 1000;
    s.y = 2000;
    fake.Update(tracker, s);
    Pump(20);
    EXPECT_EQ(AxisCalls(), std::vector<std::string>{"axis:1000,2000"});

    // Another controller's input polls the tracker too: every successful read shows.
    fake.Press(pad, 1, true);
    Pump(20);
    EXPECT_EQ(AxisCalls().size(), 2u);

    // A tracker that cannot be read shows nothing and reports nothing.
    tracker->readFailures = -1;
    fake.Press(pad, 1, false);
    Pump(20);
    EXPECT_EQ(AxisCalls().size(), 2u);
    EXPECT_TRUE(fired.empty());
}

TEST_F(ControllerPollTest, NothingRunsWhileNoControllerHasInput) {
    auto pad = fake.Add(QStringLiteral("Pad"));
    StartAndSettle();
    const quint64 ticks = core->Monitor.JoyPollTicks();
    Pump(200);
    EXPECT_EQ(core->Monitor.JoyPollTicks(), ticks);
    EXPECT_FALSE(core->Monitor.tmJoyPoll.isActive());

    fake.Press(pad, 0, true);
    Pump(20);
    EXPECT_EQ(core->Monitor.JoyPollTicks(), ticks + 1);

    core->StopControllerPolling(); // "Выход": no tick after this
    fake.Press(pad, 0, false);
    Pump(20);
    EXPECT_EQ(core->Monitor.JoyPollTicks(), ticks + 1);
}

TEST_F(ControllerPollTest, AButtonHeldWhenTheListIsRebuiltCountsAsAPress) {
    auto pad = fake.Add(QStringLiteral("Pad"));
    StartAndSettle();
    core->Bindings.AssigningButton = true;
    fake.Press(pad, 4, true);
    Pump(20);
    ASSERT_EQ(Presses().size(), 1u);

    // Still held while another controller arrives: the fresh snapshot reports it again.
    fake.Plug(fake.Add(QStringLiteral("Other")), true);
    Pump(20);
    EXPECT_EQ(Presses(), (std::vector<std::string>{"PressButton:Pad,4", "PressButton:Pad,4"}));
}

TEST_F(ControllerPollTest, AControllerArrivingRebuildsTheListAndTheBindings) {
    fake.Add(QStringLiteral("Pad"));
    StartAndSettle();
    ASSERT_EQ(core->Bindings.AttachedJoylist.size(), 1u);
    view.calls.clear();
    const int scansBefore = scans;

    // A profile's slot bound to a controller that is not there yet stays unusable...
    Bind(1, QStringLiteral("Late Pad"), 6);
    ASSERT_FALSE(core->Bindings.HotKeys[0].Active);

    auto late = fake.Add(QStringLiteral("Late Pad"));
    fake.Plug(late, true);
    ASSERT_EQ(core->Bindings.AttachedJoylist.size(), 2u);
    EXPECT_EQ(core->Bindings.AttachedJoylist[1].JoyName, QStringLiteral("Late Pad"));
    EXPECT_EQ(core->Bindings.AttachedJoylist[1].JoyIndex, 1);
    EXPECT_NE(std::find(view.calls.begin(), view.calls.end(), "UpdateSettings(true)"),
              view.calls.end());
    EXPECT_EQ(scans, scansBefore); // the HID devices are not scanned for it

    // ...until it arrives; then its presses fire the slot.
    EXPECT_TRUE(core->Bindings.HotKeys[0].Active);
    fake.Press(late, 6, true);
    Pump(20);
    EXPECT_EQ(fired, std::vector<int>{1});
}

TEST_F(ControllerPollTest, AnInactiveSlotsButtonRunsNothing) {
    fake.Add(QStringLiteral("Pad"));
    StartAndSettle();
    Bind(1, QStringLiteral("Late Pad"), 6);
    ASSERT_FALSE(core->Bindings.HotKeys[0].Active);

    // The controller comes without a notice of its own; a HID scan rebuilds the controller list,
    // which polls it but leaves the slots as they are.
    auto late = fake.Add(QStringLiteral("Late Pad"));
    sim->plugUnrelated(true);
    ASSERT_TRUE(WaitFor([&] { return core->Bindings.AttachedJoylist.size() == 2u; }));
    ASSERT_FALSE(core->Bindings.HotKeys[0].Active);
    fake.Press(late, 6, true);
    Pump(20);
    EXPECT_TRUE(fired.empty());
    fake.Press(late, 6, false);
    Pump(20);

    // Once the slot is active again, the same press runs it.
    core->SetHotkeyActive(core->Bindings.HotKeys[0]);
    fake.Press(late, 6, true);
    Pump(20);
    EXPECT_EQ(fired, std::vector<int>{1});
}

TEST_F(ControllerPollTest, ARebuildInsideATickIsFollowedByTheFirstPollOfTheNewList) {
    auto pad = fake.Add(QStringLiteral("Pad"));
    StartAndSettle();
    Bind(1, QStringLiteral("Pad"), 3);
    bool plugged = false;
    // The bound command runs the event loop (as device commands do) while a controller arrives.
    core->Bindings.HotKeys[0].Action = [&] {
        fired.push_back(1);
        if (!plugged) {
            plugged = true;
            fake.Plug(fake.Add(QStringLiteral("Other")), true);
            Pump(5);
        }
    };
    fake.Press(pad, 3, true);
    Pump(50);
    // Still held when the list was rebuilt: the fresh snapshot reports it once more.
    EXPECT_EQ(fired, (std::vector<int>{1, 1}));
}

TEST_F(ControllerPollTest, AClearedAxisReadoutShowsTheValuesAgainAtOnce) {
    auto tracker = fake.Add(QStringLiteral("Quivra Tracker"));
    platform::JoystickState s = tracker->state;
    s.x = 1234;
    s.y = 4321;
    tracker->state = s; // still: no input will come from it
    StartAndSettle();
    view.calls.clear();
    core->SetTrackerOnState(false); // the lamp stays off: "--/--"
    Pump(20);
    const std::vector<std::string> axis = AxisCalls();
    ASSERT_FALSE(axis.empty());
    EXPECT_EQ(axis.front(), "axis:off");
    EXPECT_EQ(axis.back(), "axis:1234,4321");
}

} // namespace
} // namespace coretest
