// One exchange at a time per channel: the guard itself, and the core against the simulator
// with the histogram poll and user commands arriving inside exchanges.
#include "CoreFixture.h"

#include <QTimer>

#include <algorithm>
#include <functional>

namespace coretest {
namespace {

using core::Channel;
using core::ExchangeGuard;

TEST(ExchangeGuardUnit, QueuesWhileBusyAndRunsInOrderAfterwards) {
    ExchangeGuard guard;
    std::vector<std::string> order;
    EXPECT_TRUE(guard.RunOrDefer(Channel::Tracker, [&] { order.emplace_back("now"); }));
    {
        ExchangeGuard::Scope exchange(guard, Channel::Tracker);
        EXPECT_TRUE(guard.Busy(Channel::Tracker));
        EXPECT_FALSE(guard.Busy(Channel::Indicator));
        EXPECT_FALSE(guard.RunOrDefer(Channel::Tracker, [&] { order.emplace_back("a"); }));
        EXPECT_TRUE(guard.DeferIfBusy(Channel::Tracker, [&] {
            // A queued work that holds the channel itself, and queues one more meanwhile.
            ExchangeGuard::Scope inner(guard, Channel::Tracker);
            EXPECT_TRUE(guard.Draining()) << "a queued work runs while the queue drains";
            order.emplace_back("b");
            guard.DeferIfBusy(Channel::Tracker, [&] { order.emplace_back("d"); });
        }));
        guard.RunOrDefer(Channel::Tracker, [&] { order.emplace_back("c"); });
        EXPECT_TRUE(guard.RunOrDefer(Channel::Indicator, [&] { order.emplace_back("other"); }));
        EXPECT_EQ(guard.Pending(Channel::Tracker), 3u);
        EXPECT_FALSE(guard.Draining()) << "busy, but nothing queued has started";
        order.emplace_back("end");
    }
    EXPECT_FALSE(guard.Busy(Channel::Tracker));
    EXPECT_FALSE(guard.Draining());
    EXPECT_EQ(guard.Pending(Channel::Tracker), 0u);
    EXPECT_EQ(order, (std::vector<std::string>{"now", "other", "end", "a", "b", "c", "d"}));
}

TEST(ExchangeGuardUnit, FreeChannelDefersNothing) {
    ExchangeGuard guard;
    EXPECT_FALSE(guard.DeferIfBusy(Channel::Indicator, [] { FAIL() << "must not run"; }));
    EXPECT_EQ(guard.Pending(Channel::Indicator), 0u);
}

// Every queued work ends its own exchange, as a command does, and some queue more while they
// hold the channel, as presses do that arrive during an exchange. However long the queue, no
// work may run inside another one: the queue is run by one loop, not by the end of the exchange
// before.
TEST(ExchangeGuardUnit, ALongQueueRunsInOrderWithoutNesting) {
    constexpr int kWorks = 10000;
    ExchangeGuard guard;
    int depth = 0;   // works on the stack now
    int deepest = 0; // the most ever on the stack at once
    std::vector<int> order;
    std::function<void(int)> queue = [&](int n) {
        guard.DeferIfBusy(Channel::Tracker, [&, n] {
            ++depth;
            deepest = std::max(deepest, depth);
            {
                ExchangeGuard::Scope exchange(guard, Channel::Tracker);
                order.push_back(n);
                if (n % 2 == 0 && n + 1 < kWorks)
                    queue(n + 1); // arrives while this one holds the channel
            }
            --depth;
        });
    };
    {
        ExchangeGuard::Scope exchange(guard, Channel::Tracker);
        for (int n = 0; n < kWorks; n += 2)
            queue(n);
    }
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(guard.Pending(Channel::Tracker), 0u);
    EXPECT_FALSE(guard.Busy(Channel::Tracker));
    ASSERT_EQ(order.size(), static_cast<std::size_t>(kWorks));
    // The evens in the order queued, each odd right after the evens queued before it.
    EXPECT_EQ(order[0], 0);
    EXPECT_EQ(order[kWorks / 2 - 1], kWorks - 2);
    EXPECT_EQ(order[kWorks / 2], 1);
    EXPECT_EQ(order.back(), kWorks - 1);
}

// A request made again while one of its kind waits joins it; once it has started, a new one
// waits afresh; other kinds and unkeyed works are never merged, and a plain deferred work
// (DeferIfBusy, RunOrDefer) is no request of any kind.
TEST(ExchangeGuardUnit, RepeatedRequestsJoinTheOneThatWaits) {
    constexpr int kPlain = -1; // queued with DeferIfBusy or RunOrDefer, not DeferMerged
    constexpr int kPlainRun = -2;
    struct Case {
        const char* name;
        std::vector<int> keys; // queued in this order while the channel is busy
        std::vector<int> ran;  // what ran after the exchange
    };
    const Case cases[] = {
        {"one key many times", {1, 1, 1, 1}, {1}},
        {"two keys interleaved", {1, 2, 1, 2, 2}, {1, 2}},
        {"unkeyed works all run", {0, 0, 0}, {0, 0, 0}},
        {"keyed among unkeyed", {0, 3, 0, 3}, {0, 3, 0}},
        {"plain works before requests", {kPlain, 1, kPlainRun, 2, 1}, {kPlain, 1, kPlainRun, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExchangeGuard guard;
        std::vector<int> ran;
        {
            ExchangeGuard::Scope exchange(guard, Channel::Tracker);
            for (int key : c.keys) {
                auto work = [&ran, key] { ran.push_back(key); };
                if (key == kPlain)
                    EXPECT_TRUE(guard.DeferIfBusy(Channel::Tracker, work));
                else if (key == kPlainRun)
                    EXPECT_FALSE(guard.RunOrDefer(Channel::Tracker, work));
                else
                    EXPECT_TRUE(guard.DeferMerged(Channel::Tracker, key, work));
            }
        }
        EXPECT_EQ(ran, c.ran);
    }
}

TEST(ExchangeGuardUnit, ARequestMadeWhileItsLikeRunsWaitsAgain) {
    ExchangeGuard guard;
    int runs = 0;
    std::function<void()> request = [&] {
        ++runs;
        ExchangeGuard::Scope exchange(guard, Channel::Tracker);
        if (runs == 1) {
            // Presses while the first request holds the channel: one more run, not three.
            for (int i = 0; i < 3; ++i)
                guard.DeferMerged(Channel::Tracker, 7, request);
        }
    };
    EXPECT_FALSE(guard.DeferMerged(Channel::Tracker, 7, request)) << "free: the caller runs it";
    request();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(guard.Pending(Channel::Tracker), 0u);
}

class GuardTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        WriteConfig();
    }
};

// The write takes 15 reports of 9 data bytes, 10 ms apart, while the histogram poll ticks every
// 50 ms: without the guard its requests land inside the write frame.
TEST_F(GuardTest, ParameterWriteWithHistogramPollReachesTheEepromIntact) {
    simConfig.reportLength = 10;
    Start();
    ShowIndicatorPage(true);
    ASSERT_TRUE(WaitFor([&] { return sim->tracker().histogramRequests >= 2; }));
    for (int round = 0; round < 3; ++round) {
        // Each write sends a block read from the tracker as it is attached now (it restarts
        // after every stored write).
        core->TrackerGetEEPROM();
        ASSERT_TRUE(core->Commands.LastEEPROMReadOk());
        for (int i : {5, 6, 20, 60, 123})
            core->Raw[static_cast<std::size_t>(i)] = static_cast<uint8_t>(0xA0 + i);
        sim->clearWire();
        const int accepted = sim->tracker().acceptedWrites;
        core->Raw[7] = static_cast<uint8_t>(round);
        core->TrackerSetEEPROM();
        EXPECT_TRUE(core->Commands.LastEEPROMWriteOk());
        EXPECT_EQ(sim->tracker().acceptedWrites, accepted + 1);
        EXPECT_EQ(sim->tracker().rejectedWrites, 0);
        EXPECT_TRUE(std::equal(sim->tracker().eeprom.begin(), sim->tracker().eeprom.end(),
                               core->Raw.begin()));
        // Nothing else went to the tracker during the write: 15 frame reports and no request
        // that asks for a reply.
        EXPECT_EQ(Written("tracker").size(), 15u);
        const std::vector<int> codes = Codes("tracker");
        ASSERT_FALSE(codes.empty()) << "the write sent nothing";
        EXPECT_EQ(codes.front(), 0x87);
        EXPECT_EQ(Gets("tracker"), 0);
        // The tracker restarts after a stored write: it leaves, and the next scan finds it
        // again. The poll runs again between the writes.
        const int scansBefore = scans;
        const int updatesBefore = view.histoUpdates;
        ASSERT_TRUE(WaitFor([&] {
            return scans >= scansBefore + 2 && core->TrackerStatusLine() != core::kDisconnected &&
                   view.histoUpdates > updatesBefore;
        }));
    }
    EXPECT_GT(view.histoUpdates, 0);
}

TEST_F(GuardTest, HistogramTickSkipsWhileTheTrackerIsBusy) {
    Start();
    ShowIndicatorPage(true);
    sim->clearWire();
    {
        ExchangeGuard::Scope exchange(core->Exchanges(), Channel::Tracker);
        core->tmHistoTimer();
        EXPECT_TRUE(core->Monitor.tmHisto.isActive()); // skipped, not stopped
        int value = 0;
        EXPECT_FALSE(core->TrackerReadHistogram(value));
    }
    EXPECT_TRUE(Written("tracker").empty());
}

TEST_F(GuardTest, UserCommandDuringAReadRunsRightAfterIt) {
    Start();
    sim->clearWire();
    // A hotkey fires while the read waits for its reply.
    QTimer::singleShot(5, core.get(), [this] {
        EXPECT_TRUE(core->ChannelBusy(Channel::Tracker));
        core->TrackerSetCenter();
        core->SetLedRed(false); // the indicator's channel is free: goes out at once
    });
    core->TrackerGetEEPROM();
    EXPECT_TRUE(core->Commands.LastEEPROMReadOk());
    EXPECT_EQ(sim->tracker().centreCount, 1);
    const std::vector<int> codes = Codes("tracker");
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes.front(), 0xC5);
    EXPECT_EQ(codes.back(), 0x1A); // after the whole read
    EXPECT_EQ(Written("indicator").size(), 1u);
    EXPECT_FALSE(core->ChannelBusy(Channel::Tracker));
}

TEST_F(GuardTest, QueuedCommandsKeepTheirOrder) {
    Start();
    sim->clearWire();
    {
        ExchangeGuard::Scope exchange(core->Exchanges(), Channel::Tracker);
        core->TrackerOn();
        core->TrackerResetCenter();
        core->TrackerOffCurrentValue();
        EXPECT_EQ(core->Exchanges().Pending(Channel::Tracker), 3u);
        EXPECT_TRUE(Written("tracker").empty());
    }
    EXPECT_EQ(Codes("tracker"), (std::vector<int>{0x1D, 0x1E, 0x19}));
    EXPECT_FALSE(core->TrackerOnState());
}

// Thousands of controller presses while the tracker is busy: each slot's action runs once more
// after the exchange, not once per press, and a request made after the flood is answered right
// after those.
TEST_F(GuardTest, AFloodOfPressesBecomesOneRequestPerSlot) {
    Start();
    const QString pad = QStringLiteral("Flood Pad");
    const auto bind = [&](int n, int button, std::function<void()> action) {
        HotKeyRec& slot = core->Bindings.HotKeys[static_cast<std::size_t>(n - 1)];
        slot.InputType = pad;
        slot.Key = button;
        slot.Active = true;
        slot.Action = std::move(action);
    };
    core->SetActiveButtons(true);
    bind(1, 4, [this] { core->TrackerSetCenter(); });
    bind(2, 5, [this] { core->TrackerResetCenter(); });
    const int centres = sim->tracker().centreCount;
    const int resets = sim->tracker().resetCentreCount;
    int histogramAnswer = -1;
    int centresWhenAnswered = -1;
    int resetsWhenAnswered = -1;
    {
        ExchangeGuard::Scope exchange(core->Exchanges(), Channel::Tracker);
        for (int i = 0; i < 7000; ++i) {
            core->Bindings.DispatchControllerButton(pad, 4);
            core->Bindings.DispatchControllerButton(pad, 5);
        }
        EXPECT_EQ(core->Exchanges().Pending(Channel::Tracker), 2u);
        // What a status request on the bus does: it waits for the tracker, then asks it.
        core->Exchanges().RunOrDefer(Channel::Tracker, [&] {
            centresWhenAnswered = sim->tracker().centreCount;
            resetsWhenAnswered = sim->tracker().resetCentreCount;
            int value = 0;
            if (core->TrackerReadHistogram(value))
                histogramAnswer = value;
        });
    }
    EXPECT_GE(histogramAnswer, 0) << "the status request was not answered";
    EXPECT_EQ(centresWhenAnswered, centres + 1);
    EXPECT_EQ(resetsWhenAnswered, resets + 1);
    EXPECT_EQ(sim->tracker().centreCount, centres + 1);
    EXPECT_EQ(sim->tracker().resetCentreCount, resets + 1);
    EXPECT_EQ(core->Exchanges().Pending(Channel::Tracker), 0u);
    // The next press after the flood acts at once again.
    core->Bindings.DispatchControllerButton(pad, 4);
    EXPECT_EQ(sim->tracker().centreCount, centres + 2);
}

TEST_F(GuardTest, UnplugDuringAnExchangeFreesTheChannelAfterIt) {
    Start();
    QTimer::singleShot(5, core.get(), [this] {
        sim->plugTracker(false);
        sim->deviceChange(); // the scan runs inside the read's wait
    });
    core->TrackerGetEEPROM(); // must neither crash nor use a freed channel
    EXPECT_FALSE(core->Devices.TrackYnqHid);
    EXPECT_EQ(core->Devices.DestHid, nullptr);
    ASSERT_TRUE(WaitFor([&] { return core->TrackerStatusLine() == core::kDisconnected; }));
    EXPECT_EQ(sim->liveDeviceCount(), 1); // the old tracker object was checked in and freed
}

} // namespace
} // namespace coretest
