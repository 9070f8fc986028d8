// A message shown by a device work that waited in its channel's queue: the works queued behind
// it run while the box is open, instead of waiting until someone closes it.
#include "GuiTestSupport.h"
#include "core/CplData.h"
#include "core/ExchangeGuard.h"
#include "devicelink/Commands.h"
#include "sim/SimHid.h"
#include "ui/app/GuiView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using guitest::WaitFor;

QMessageBox* OpenCoreMessage() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box && box->objectName() == QStringLiteral("CoreMessage") && box->isVisible())
            return box;
    }
    return nullptr;
}

bool CentreSent(const sim::SimHidController& sim) {
    for (const sim::WireRecord& r : sim.wire()) {
        if (r.kind == sim::WireRecord::Kind::Set && r.device == QStringLiteral("tracker") &&
            r.bytes.size() > int(ynq::kShortCodeAt) &&
            uint8_t(r.bytes[int(ynq::kShortCodeAt)]) == ynq::cmd::kSetCenter)
            return true;
    }
    return false;
}

TEST(QueuedMessage, TheSetCentreQueuedBehindAFailedReadRunsWhileItsMessageIsOpen) {
    guitest::ExpectModals expected; // the box is this test's to close
    guitest::RunningApp running = guitest::StartApp({}, guitest::ConfigWithReadSettings(1, 20));
    TDmTrackCpl& core = *running.app->Core();
    sim::SimHidController& sim = *running.app->Simulator();
    ASSERT_TRUE(WaitFor([&] { return !core.Exchanges().Busy(core::Channel::Tracker); }));

    // Should the box hold the queue, nothing would close it: close it after a long while, so
    // that the test fails instead of hanging.
    int ticksSeenOpen = 0;
    QTimer rescue;
    rescue.setInterval(50);
    QObject::connect(&rescue, &QTimer::timeout, [&] {
        if (QMessageBox* box = OpenCoreMessage(); box && ++ticksSeenOpen > 200)
            box->button(QMessageBox::Ok)->click();
    });
    rescue.start();

    sim.faults().target = sim::FaultTarget::Tracker;
    sim.faults().getFails = -1;
    sim.clearWire();
    {
        // A read and a set-centre started while the tracker's channel is busy wait in its queue
        // and run, in order, when the exchange in progress ends.
        core::ExchangeGuard::Scope busy(core.Exchanges(), core::Channel::Tracker);
        core.Commands.TrackerGetEEPROM();
        core.Commands.TrackerSetCenter();
        ASSERT_EQ(core.Exchanges().Pending(core::Channel::Tracker), 2u);
    }
    QPointer<QMessageBox> box = OpenCoreMessage();
    ASSERT_FALSE(box.isNull()) << "the read's message was closed before the queue went on";
    EXPECT_TRUE(box->text().startsWith(QStringLiteral("Ошибка чтения параметров [")))
        << box->text().toStdString();
    EXPECT_TRUE(CentreSent(sim)) << "the set-centre did not run while the message was open";
    EXPECT_EQ(core.Exchanges().Pending(core::Channel::Tracker), 0u);

    box->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(WaitFor([&] { return box.isNull(); })) << "the closed box stays";
}

TEST(QueuedMessage, AMessageAfterWhichTheProgramEndsWaitsToBeReadEvenInAQueuedWork) {
    guitest::ExpectModals expected; // the box is this test's to close
    guitest::RunningApp running = guitest::StartApp({});
    TDmTrackCpl& core = *running.app->Core();
    ASSERT_TRUE(WaitFor([&] { return !core.Exchanges().Busy(core::Channel::Tracker); }));

    // The box is closed from the event loop that runs while it is open: a box that waits is
    // still being shown when that happens, one that does not has already returned.
    bool returned = false;
    bool closedWhileShowing = false;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QMessageBox* box = OpenCoreMessage()) {
            closedWhileShowing = !returned;
            box->button(QMessageBox::Ok)->click();
            closer.stop();
        }
    });
    closer.start();
    {
        core::ExchangeGuard::Scope busy(core.Exchanges(), core::Channel::Tracker);
        core.Exchanges().RunOrDefer(core::Channel::Tracker, [&] {
            core.ShowMessage(core::kBootModeMessage);
            returned = true;
        });
    }
    ASSERT_TRUE(WaitFor([&] { return returned && OpenCoreMessage() == nullptr; }));
    EXPECT_TRUE(closedWhileShowing) << "the ending message did not wait to be read";
}

} // namespace
