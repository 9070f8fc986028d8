// Floods of hotkey activations, as the desktop portal delivers them (each one a signal that may
// come in while the tracker answers another command): the program keeps one waiting request per
// slot, and whatever is asked of the tracker after the flood is answered right after the
// exchanges already under way.
#include "GuiTestSupport.h"
#include "core/CplData.h"
#include "sim/SimHid.h"
#include "ui/app/CplMain.h"

#include <gtest/gtest.h>

namespace {

using core::Channel;
using core::ExchangeGuard;

class HotkeyFlood : public ::testing::Test {
protected:
    void SetUp() override {
        TStartOptions options;
        options.HotkeysFactory = [this] {
            auto service = std::make_unique<guitest::RecordingHotkeys>();
            keys = service.get();
            return service;
        };
        running = guitest::StartApp(std::move(options));
        ASSERT_TRUE(core().Devices.TrackerPresent());
        core().SetActiveButtons(true);
    }
    TDmTrackCpl& core() const { return *running.app->Core(); }
    sim::SimHidController& sim() const { return *running.app->Simulator(); }

    struct Counts {
        int centres;
        int resets;
        bool on;
        bool operator==(const Counts&) const = default;
    };
    Counts Now() const {
        return {sim().tracker().centreCount, sim().tracker().resetCentreCount, sim().tracker().on};
    }

    guitest::RecordingHotkeys* keys = nullptr;
    guitest::ModalAnswerer boxes;
    guitest::RunningApp running;
};

// 7,000 activations of each slot's key while an exchange holds the tracker: set centre and reset
// centre run once more each, on/off switches once (7,000 switches would leave it off), and a
// status request made after the last activation is answered right after those three.
TEST_F(HotkeyFlood, ActivationsDuringAnExchangeJoinOneRequestPerSlot) {
    ASSERT_FALSE(sim().tracker().on);
    const Counts before = Now();
    Counts whenAnswered{};
    bool answered = false;
    {
        ExchangeGuard::Scope exchange(core().Exchanges(), Channel::Tracker);
        for (int i = 0; i < 7000; ++i) {
            for (int id : {1, 2, 3})
                keys->Fire(id);
        }
        EXPECT_EQ(core().Exchanges().Pending(Channel::Tracker), 3u);
        core().Exchanges().RunOrDefer(Channel::Tracker, [&] {
            whenAnswered = Now();
            int value = 0;
            answered = core().TrackerReadHistogram(value);
        });
    }
    EXPECT_TRUE(answered) << "the status request was not answered";
    const Counts expected{before.centres + 1, before.resets + 1, true};
    EXPECT_EQ(whenAnswered, expected);
    EXPECT_EQ(Now(), expected);
    EXPECT_EQ(core().Exchanges().Pending(Channel::Tracker), 0u);
}

// The portal's way: the activations arrive while the command of the first one waits for the
// tracker's reply. The first runs at once; all the others join one request that runs after it.
TEST_F(HotkeyFlood, ActivationsArrivingInsideTheFirstCommandJoinOneRequest) {
    const Counts before = Now();
    bool floodRan = false;
    bool busyDuringFlood = false;
    QTimer::singleShot(0, running.app->MainWindow(), [&] {
        busyDuringFlood = core().ChannelBusy(Channel::Tracker);
        for (int i = 0; i < 7000; ++i)
            keys->Fire(1);
        floodRan = true;
    });
    keys->Fire(1); // runs set centre now; its reply wait runs the event loop
    ASSERT_TRUE(guitest::WaitFor([&] { return floodRan; }));
    ASSERT_TRUE(busyDuringFlood) << "the flood came after the first command had ended";
    ASSERT_TRUE(guitest::WaitFor([&] { return !core().ChannelBusy(Channel::Tracker); }));
    EXPECT_EQ(Now().centres, before.centres + 2);
    EXPECT_EQ(core().Exchanges().Pending(Channel::Tracker), 0u);
}

// With the bindings switched off while a request waits, the request does nothing when its turn
// comes: the master switch counts when the action runs.
TEST_F(HotkeyFlood, AWaitingRequestFollowsTheMasterSwitchWhenItRuns) {
    const Counts before = Now();
    {
        ExchangeGuard::Scope exchange(core().Exchanges(), Channel::Tracker);
        keys->Fire(1);
        core().SetActiveButtons(false);
    }
    EXPECT_EQ(Now(), before);
}

} // namespace
