// The simulator panel's gamepad clicked quickly: a button pressed and let go before the controller
// poll comes round (a click with nothing between press and release) still reaches the binding,
// once, as a real controller's queued press and release would.
#include "GuiTestSupport.h"
#include "core/CplData.h"
#include "sim/SimHid.h"
#include "ui/sim/SimPanel.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

using guitest::WaitFor;

constexpr int kButton = 3;

class SimPadClick : public ::testing::Test {
protected:
    void SetUp() override {
        running = guitest::StartApp();
        core = running.app->Core();
        sim = running.app->Simulator();
        TSimPanel* panel = running.app->SimPanel();
        ASSERT_NE(panel, nullptr);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
        window = panel->windowHandle();
        ASSERT_NE(window, nullptr);
        auto* plug = panel->findChild<QCheckBox*>(QStringLiteral("SimPlugGamepad"));
        auto* padButton =
            panel->findChild<QPushButton*>(QStringLiteral("SimGamepadButton%1").arg(kButton));
        ASSERT_NE(plug, nullptr);
        ASSERT_NE(padButton, nullptr);
        onPad = padButton->mapTo(panel, padButton->rect().center());
        QTest::mouseClick(plug, Qt::LeftButton, {}, QPoint(6, plug->height() / 2));
        const QString pad = sim->config().gamepad.product;
        ASSERT_TRUE(WaitFor([&] { return PadEntry() != nullptr; }));
        HotKeyRec& slot = core->Bindings.HotKeys[0]; // set centre
        slot.InputType = pad;
        slot.Key = kButton;
        slot.Active = false;
        core->SetHotkeyActive(slot);
        ASSERT_TRUE(slot.Active);
        core->SetActiveButtons(true);
    }

    const TJoyStatus* PadEntry() const {
        for (const TJoyStatus& joy : core->Bindings.AttachedJoylist)
            if (joy.JoyName == sim->config().gamepad.product)
                return &joy;
        return nullptr;
    }
    // The poll has seen the button let go again.
    bool PollSawRelease() const {
        const TJoyStatus* joy = PadEntry();
        return joy && joy->JoyBtnArr[kButton] == 0;
    }
    void Click() { QTest::mouseClick(window, Qt::LeftButton, {}, onPad); }

    guitest::ModalAnswerer boxes;
    guitest::RunningApp running;
    TDmTrackCpl* core = nullptr;
    sim::SimHidController* sim = nullptr;
    QWindow* window = nullptr;
    QPoint onPad;
};

TEST_F(SimPadClick, AClickBetweenTwoPollsCountsOnce) {
    struct Case {
        const char* name;
        int clicks;          // in a row, no event loop between them
        int rounds;          // the event loop runs after each round
        int centresExpected; // set centres the tracker receives
    };
    const Case cases[] = {
        {"one click", 1, 1, 1},
        {"three clicks, each polled", 1, 3, 3},
        {"two clicks before one poll count once", 2, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = sim->tracker().centreCount;
        for (int round = 0; round < c.rounds; ++round) {
            const int atRound = sim->tracker().centreCount;
            for (int i = 0; i < c.clicks; ++i)
                Click();
            EXPECT_EQ(sim->gamepad().buttons[kButton], 0) << "let go at once";
            ASSERT_TRUE(WaitFor([&] {
                return sim->tracker().centreCount > atRound && PollSawRelease() &&
                       !core->ChannelBusy(core::Channel::Tracker);
            })) << "the click never reached the binding";
        }
        EXPECT_EQ(sim->tracker().centreCount, before + c.centresExpected);
    }
}

} // namespace
