// A bound key's press is passed on to the focused client as soon as it arrives, before its slot
// action runs: the keyboard never waits for the tracker's answer, nor for an exchange that
// holds the tracker when the key comes.
#include "GuiTestSupport.h"
#include "core/CplData.h"
#include "sim/SimHid.h"

#include <QFile>

#include <gtest/gtest.h>

#include <vector>

namespace {

using core::Channel;
using core::ExchangeGuard;

// Records, for every press passed on, how many set-centre commands the tracker had received by
// then.
class PassRecordingHotkeys : public guitest::RecordingHotkeys {
public:
    bool PassOn(int id) override {
        passes.push_back({id, centres ? centres() : -1});
        return true;
    }
    struct Pass {
        int id;
        int centresThen;
    };
    std::vector<Pass> passes;
    std::function<int()> centres;
};

class HotkeyPassOn : public ::testing::Test {
protected:
    void SetUp() override {
        // Slot 1 (set centre) bound to F8 in the profile the program starts with.
        running.folder = std::make_unique<guitest::InstallFolder>();
        QFile profile(running.folder->Path() + QStringLiteral("/Profiles/Default.ini"));
        ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
        profile.write("[Hotkey1]\nInputType=Keyboard\nKey=119\n");
        profile.close();
        TStartOptions options;
        options.ExecutablePath = running.folder->ExecutablePath();
        options.Simulate = true;
        options.SingleInstance = false;
        options.Waits = TCoreWaits::Short();
        options.HotkeysFactory = [this] {
            auto service = std::make_unique<PassRecordingHotkeys>();
            keys = service.get();
            return service;
        };
        running.app = std::make_unique<TQuivraApp>(std::move(options));
        ASSERT_EQ(running.app->Start(), TQuivraApp::StartResult::Running);
        ASSERT_TRUE(core().Devices.TrackerPresent());
        core().SetActiveButtons(true);
        ASSERT_NE(keys->keys.count(kSetCentreSlot), 0u) << "slot 1 has a key";
        keys->centres = [this] { return sim().tracker().centreCount; };
    }
    TDmTrackCpl& core() const { return *running.app->Core(); }
    sim::SimHidController& sim() const { return *running.app->Simulator(); }

    static constexpr int kSetCentreSlot = 1;
    PassRecordingHotkeys* keys = nullptr;
    guitest::ModalAnswerer boxes;
    guitest::RunningApp running;
};

TEST_F(HotkeyPassOn, ThePressIsPassedOnBeforeTheActionRuns) {
    const int before = sim().tracker().centreCount;
    keys->Fire(kSetCentreSlot);
    ASSERT_EQ(keys->passes.size(), 1u);
    EXPECT_EQ(keys->passes[0].id, kSetCentreSlot);
    EXPECT_EQ(keys->passes[0].centresThen, before) << "passed on only after the tracker answered";
    EXPECT_EQ(sim().tracker().centreCount, before + 1);
}

TEST_F(HotkeyPassOn, ThePressIsPassedOnWhileAnExchangeHoldsTheTracker) {
    const int before = sim().tracker().centreCount;
    {
        ExchangeGuard::Scope exchange(core().Exchanges(), Channel::Tracker);
        keys->Fire(kSetCentreSlot);
        keys->Fire(kSetCentreSlot);
        EXPECT_EQ(keys->passes.size(), 2u) << "the keyboard waited for the exchange";
        EXPECT_EQ(core().Exchanges().Pending(Channel::Tracker), 1u);
        EXPECT_EQ(sim().tracker().centreCount, before);
    }
    EXPECT_EQ(sim().tracker().centreCount, before + 1);
    EXPECT_EQ(keys->passes.size(), 2u);
}

} // namespace
