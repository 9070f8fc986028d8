// The simulator's panel: its fault counters show what is still armed as exchanges use the
// faults up, it repaints only what changed, and it does nothing while hidden.
#include "ui/SimPanel.h"
#include "GuiTestSupport.h"
#include "sim/SimHid.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using guitest::WaitFor;

// Counts the paint events of a widget and all its children.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& root) : root_(&root) { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    int paints = 0;
    QStringList painted; // object names, for the failure message

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Paint && widget && root_ &&
            (widget == root_ || root_->isAncestorOf(widget))) {
            ++paints;
            painted << widget->objectName();
        }
        return false;
    }

private:
    QPointer<QWidget> root_;
};

class SimPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        panel = std::make_unique<TSimPanel>(sim);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        guitest::Pump(300); // first paints and one read of the models
    }
    QSpinBox* Spin(const char* name) {
        return panel->findChild<QSpinBox*>(QString::fromLatin1(name));
    }
    // One get-feature request to the tracker, as a device exchange makes it.
    bool TrackerGet() {
        platform::HidDevice* device = tracker ? tracker : (tracker = sim.checkOutByIndex(0));
        if (device == nullptr) {
            ADD_FAILURE() << "the simulated tracker cannot be checked out";
            return false;
        }
        std::vector<uint8_t> report(std::size_t(device->featureReportLength()), 0);
        report[0] = 0x59;
        return device->getFeature(report.data(), report.size());
    }
    void TearDown() override {
        panel.reset();
        if (tracker) {
            sim.checkIn(tracker);
        }
    }

    sim::SimHidController sim;
    std::unique_ptr<TSimPanel> panel;
    platform::HidDevice* tracker = nullptr;
};

TEST_F(SimPanelTest, FaultCountersFollowTheModelAsFaultsAreUsedUp) {
    QSpinBox* getFails = Spin("SimGetFails");
    ASSERT_NE(getFails, nullptr);
    getFails->setValue(2); // as the user arms it
    EXPECT_EQ(sim.faults().getFails, 2);

    struct Step {
        const char* what;
        bool replyOk;
        int armed;
    };
    const std::array<Step, 3> steps{{
        {"first request fails", false, 1},
        {"second request fails", false, 0},
        {"then the device answers", true, 0},
    }};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(TrackerGet(), step.replyOk);
        EXPECT_EQ(sim.faults().getFails, step.armed);
        EXPECT_TRUE(WaitFor([&] { return getFails->value() == step.armed; }, 2000))
            << "the box shows " << getFails->value();
    }

    // "always" (-1) stays armed, and a box showing the model does not write back into it.
    sim.faults().wrongCrc = -1;
    QSpinBox* wrongCrc = Spin("SimWrongCrc");
    ASSERT_NE(wrongCrc, nullptr);
    EXPECT_TRUE(WaitFor([&] { return wrongCrc->text() == QStringLiteral("всегда"); }, 2000));
    sim.faults().chunkLimit = 16;
    sim.faults().zeroReportLength = true;
    EXPECT_TRUE(WaitFor([&] { return Spin("SimChunkLimit")->value() == 16; }, 2000));
    auto* zero = panel->findChild<QCheckBox*>(QStringLiteral("SimZeroReportLength"));
    ASSERT_NE(zero, nullptr);
    EXPECT_TRUE(WaitFor([&] { return zero->isChecked(); }, 2000));
    EXPECT_EQ(sim.faults().wrongCrc, -1);
    EXPECT_EQ(sim.faults().getFails, 0);
}

TEST_F(SimPanelTest, RepaintsOnlyWhatChangedAndNothingWhileHidden) {
    ASSERT_TRUE(panel->RefreshTimer().isActive()) << "it reads the models while shown";
    {
        PaintCounter counter(*panel);
        guitest::Pump(600); // six reads of unchanged models
        EXPECT_EQ(counter.paints, 0) << counter.painted.join(QLatin1Char(' ')).toStdString();
    }
    {
        PaintCounter counter(*panel);
        sim.tracker().setHead(45.0, -30.0);
        EXPECT_TRUE(
            WaitFor([&] { return counter.painted.contains(QStringLiteral("SimHeadPad")); }, 2000))
            << "a moved head is repainted";
    }
    {
        PaintCounter counter(*panel);
        sim.indicator().applyLeds(0x22, 0, 200, 0); // blue on
        EXPECT_TRUE(
            WaitFor([&] { return counter.painted.contains(QStringLiteral("SimLeds")); }, 2000))
            << "a changed LED is repainted";
        EXPECT_FALSE(counter.painted.contains(QStringLiteral("SimHeadPad")))
            << "the head did not move";
    }

    panel->hide();
    EXPECT_FALSE(panel->RefreshTimer().isActive()) << "nothing wakes for a hidden panel";
    {
        PaintCounter counter(*panel);
        sim.tracker().setHead(-90.0, 10.0);
        sim.faults().setFails = 3;
        guitest::Pump(400);
        EXPECT_EQ(counter.paints, 0);
        EXPECT_EQ(Spin("SimSetFails")->value(), 0) << "not read while hidden";
    }

    // Shown again, it catches up at once and reads on.
    panel->show();
    EXPECT_TRUE(panel->RefreshTimer().isActive());
    EXPECT_EQ(Spin("SimSetFails")->value(), 3);
}

} // namespace
