// What the program repeats all day long leaves nothing behind: after a few thousand histogram
// polls and axis values on the indicator page, commands over the command channel, controller
// presses or device re-plugs, the live QObjects are as many as before and the simulator's wire
// log stays within its bound. (Memory held by something that grows would be freed at exit and so
// never show in the leak checker; the counts show it.)
#include "GuiTestSupport.h"

#include "core/CplData.h"
#include "platform/debug/LiveObjects.h"
#include "platform/desktop/SingleInstance.h"
#include "sim/SimHid.h"
#include "ui/app/CplMain.h"
#include "ui/app/GuiView.h"
#include "ui/pages/PageRavadOrora.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using guitest::WaitFor;
using platform::SingleInstance;

// A bound for the simulator's wire log (the GUI tests otherwise keep the whole log).
constexpr std::size_t kWireLimit = 500;

class RepeatedWork : public testing::Test {
protected:
    static void SetUpTestSuite() { platform::debug::InstallLiveObjectCounter(); }

    void Start(bool commandChannel = false) {
        TStartOptions options;
        options.SimWireLimit = kWireLimit;
        if (commandChannel) {
            ASSERT_TRUE(runtime.isValid());
            options.SingleInstance = true;
            options.RuntimeFolder = runtime.path();
        }
        running = guitest::StartApp(std::move(options));
        ASSERT_TRUE(running.app->Core());
        ASSERT_TRUE(running.app->Simulator());
    }

    TDmTrackCpl& core() const { return *running.app->Core(); }
    TfmnoxQuivraCplMain& main() const { return *running.app->MainWindow(); }
    sim::SimHidController& sim() const { return *running.app->Simulator(); }

    // Live QObjects once what is under way has ended (the end of the last connection reaches
    // its server side a moment later) and the deletions asked for (deleteLater) have run.
    static qint64 SettledObjects() {
        guitest::Pump(200);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return platform::debug::LiveObjectCount();
    }

    // Runs `round` a first few times (what is made once, on first use, is made then), takes the
    // counts, runs it `rounds` times more and checks that the counts are back where they were.
    void ExpectNothingLeftAfter(int rounds, const std::function<void(int)>& round) {
        for (int i = 0; i < 50 && !HasFatalFailure(); ++i)
            round(i);
        if (HasFatalFailure())
            return;
        const qint64 objects = SettledObjects();
        const int devices = sim().liveDeviceCount();
        for (int i = 0; i < rounds; ++i) {
            round(i);
            if (HasFatalFailure())
                return;
        }
        // Work the last round started (a controller's release, a poll's answer) may still hold
        // an object or two on a busy machine: the count has to come back to where it was, and
        // only a count that stays above it is a leak.
        qint64 after = 0;
        EXPECT_TRUE(WaitFor([&] { return (after = SettledObjects()) <= objects; }, 20000))
            << after - objects << " QObjects left behind after " << rounds << " rounds";
        EXPECT_EQ(sim().liveDeviceCount(), devices) << "simulated devices left alive";
        EXPECT_LE(sim().wire().size(), kWireLimit) << "the wire log grew without bound";
    }

    QTemporaryDir runtime;
    guitest::RunningApp running;
};

TEST_F(RepeatedWork, IndicatorPageHistogramPollsAndAxisValues) {
    Start();
    main().ShowApplication();
    main().JvImageTrackClick();
    TfmnoxQuivraCplRavadOrora* page = running.app->View()->RavadOrora();
    ASSERT_TRUE(WaitFor([&] { return page->isVisible(); }));
    ExpectNothingLeftAfter(3000, [&](int i) {
        sim().tracker().histogram = static_cast<uint16_t>(i);
        core().Monitor.tmHistoTimer();
        core().Monitor.SetLbAxis(i * 21 % 65536, i * 13 % 65536);
    });
    EXPECT_EQ(page->lbHis->text(), QStringLiteral("2999")) << "the polls reached the page";
}

TEST_F(RepeatedWork, CommandsOverTheCommandChannel) {
    Start(true);
    main().TrayOnOffExecute(); // bindings on: the slot commands run
    ASSERT_TRUE(core().ActiveButtons());
    SingleInstance sender(SingleInstance::InstanceNameFor(running.folder->ExecutablePath()),
                          runtime.path());
    int done = 0;
    ExpectNothingLeftAfter(2000, [&](int i) {
        const SingleInstance::CommandResult result =
            sender.SendCommand(i % 2 == 0 ? "set-centre" : "on-off", 5000);
        ASSERT_EQ(result.outcome, SingleInstance::CommandResult::Outcome::Replied)
            << result.error.toStdString();
        done += result.reply.status == platform::instance::ReplyStatus::Done;
    });
    EXPECT_EQ(done, 2050) << "every command was carried out";
}

TEST_F(RepeatedWork, BoundGamepadButtonsPressed) {
    Start();
    sim().plugGamepad(true);
    const QString pad = sim().config().gamepad.product;
    const auto padEntry = [&]() -> const TJoyStatus* {
        for (const TJoyStatus& joy : core().Bindings.AttachedJoylist)
            if (joy.JoyName == pad)
                return &joy;
        return nullptr;
    };
    ASSERT_TRUE(WaitFor([&] { return padEntry() != nullptr; }));
    HotKeyRec& slot = core().Bindings.HotKeys[0]; // set centre
    slot.InputType = pad;
    slot.Key = 3;
    core().SetHotkeyActive(slot);
    ASSERT_TRUE(slot.Active);
    main().TrayOnOffExecute();
    ASSERT_TRUE(core().ActiveButtons());
    ExpectNothingLeftAfter(2000, [&](int) {
        const int centres = sim().tracker().centreCount;
        sim().pressGamepadButton(3, true);
        ASSERT_TRUE(WaitFor([&] { return sim().tracker().centreCount == centres + 1; }));
        sim().pressGamepadButton(3, false);
        ASSERT_TRUE(WaitFor([&] { return padEntry() && padEntry()->JoyBtnArr[3] == 0; }));
    });
}

TEST_F(RepeatedWork, DevicesUnpluggedAndPluggedAgain) {
    Start();
    ExpectNothingLeftAfter(300, [&](int i) {
        const bool tracker = i % 2 == 0;
        tracker ? sim().plugTracker(false) : sim().plugIndicator(false);
        ASSERT_TRUE(WaitFor([&] {
            return tracker ? !core().Devices.TrackerPresent() : core().Devices.SrcHid == nullptr;
        }));
        tracker ? sim().plugTracker(true) : sim().plugIndicator(true);
        ASSERT_TRUE(WaitFor([&] {
            return tracker ? core().Devices.TrackerPresent() : core().Devices.SrcHid != nullptr;
        }));
    });
}

} // namespace
