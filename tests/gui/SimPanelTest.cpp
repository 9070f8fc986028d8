// The simulator's panel: its fault counters show what is still armed as exchanges use the
// faults up, it repaints only what changed, and it does nothing while hidden; the gamepad is
// plugged and its buttons held down from it, and the head pad moves the head so that the
// simulator notifies.
#include "ui/sim/SimPanel.h"
#include "GuiTestSupport.h"
#include "sim/SimHid.h"
#include "sim/SimStateKeeper.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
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
    sim.faults().wrongCrc = -1; // behind the simulator's back: shown with the next change
    emit sim.modelChanged();
    QSpinBox* wrongCrc = Spin("SimWrongCrc");
    ASSERT_NE(wrongCrc, nullptr);
    EXPECT_TRUE(WaitFor([&] { return wrongCrc->text() == QStringLiteral("всегда"); }, 2000));
    sim.faults().chunkLimit = 16;
    sim.faults().zeroReportLength = true;
    emit sim.modelChanged();
    EXPECT_TRUE(WaitFor([&] { return Spin("SimChunkLimit")->value() == 16; }, 2000));
    auto* zero = panel->findChild<QCheckBox*>(QStringLiteral("SimZeroReportLength"));
    ASSERT_NE(zero, nullptr);
    EXPECT_TRUE(WaitFor([&] { return zero->isChecked(); }, 2000));
    EXPECT_EQ(sim.faults().wrongCrc, -1);
    EXPECT_EQ(sim.faults().getFails, 0);
}

TEST_F(SimPanelTest, RepaintsOnlyWhatChangedAndNothingWhileHidden) {
    {
        PaintCounter counter(*panel);
        guitest::Pump(600);
        EXPECT_EQ(counter.paints, 0) << counter.painted.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(panel->RefreshTimer().isActive()) << "nothing wakes while nothing changes";
        emit sim.modelChanged(); // a change that leaves everything shown as it is
        guitest::Pump(200);
        EXPECT_EQ(counter.paints, 0) << counter.painted.join(QLatin1Char(' ')).toStdString();
    }
    {
        PaintCounter counter(*panel);
        sim.setHead(45.0, -30.0);
        EXPECT_TRUE(
            WaitFor([&] { return counter.painted.contains(QStringLiteral("SimHeadPad")); }, 2000))
            << "a moved head is repainted";
    }
    {
        PaintCounter counter(*panel);
        sim.indicator().applyLeds(0x22, 0, 200, 0); // blue on
        emit sim.modelChanged();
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
        sim.setHead(-90.0, 10.0);
        sim.faults().setFails = 3;
        emit sim.modelChanged();
        guitest::Pump(400);
        EXPECT_FALSE(panel->RefreshTimer().isActive());
        EXPECT_EQ(counter.paints, 0);
        EXPECT_EQ(Spin("SimSetFails")->value(), 0) << "not read while hidden";
    }

    // Shown again, it catches up at once.
    panel->show();
    EXPECT_EQ(Spin("SimSetFails")->value(), 3);
}

TEST_F(SimPanelTest, GamepadIsPluggedAndItsButtonsHeldDownFromThePanel) {
    auto* plug = panel->findChild<QCheckBox*>(QStringLiteral("SimPlugGamepad"));
    ASSERT_NE(plug, nullptr);
    std::vector<QPushButton*> buttons;
    for (int i = 0; i < sim::kGamepadButtons; ++i) {
        buttons.push_back(
            panel->findChild<QPushButton*>(QStringLiteral("SimGamepadButton%1").arg(i)));
        ASSERT_NE(buttons.back(), nullptr) << "button " << i;
        // Numbered as the bindings page names a bound button: by its index.
        EXPECT_EQ(buttons.back()->text(), QString::number(i));
    }

    // Every control of the section tells a screen reader what it is, each under its own name.
    QStringList names;
    const auto accessible = [&names](QWidget* widget, QAccessible::Role role) {
        SCOPED_TRACE(widget->objectName().toStdString());
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), role);
        const QString name = face->text(QAccessible::Name);
        EXPECT_FALSE(name.isEmpty());
        EXPECT_FALSE(names.contains(name)) << name.toStdString();
        names << name;
    };
    accessible(plug, QAccessible::CheckBox);
    for (QPushButton* button : buttons) {
        accessible(button, QAccessible::Button);
    }

    EXPECT_FALSE(plug->isChecked());
    EXPECT_FALSE(buttons[0]->isEnabled()) << "no gamepad, nothing to press";
    const QPoint onBox(6, plug->height() / 2); // the box, not the blank right of its text
    QTest::mouseClick(plug, Qt::LeftButton, {}, onBox);
    EXPECT_TRUE(sim.gamepadPlugged());
    EXPECT_TRUE(buttons[0]->isEnabled());
    QTest::mousePress(buttons[1], Qt::LeftButton);
    guitest::SaveScreenshot(*panel, QStringLiteral("sim-panel-gamepad-button-2-held"));
    QTest::mouseRelease(buttons[1], Qt::LeftButton);

    // Held while the mouse holds it: pressed on the way down, released on the way up.
    for (int index : {0, 6, sim::kGamepadButtons - 1}) {
        SCOPED_TRACE(index);
        QPushButton* button = buttons[std::size_t(index)];
        QTest::mousePress(button, Qt::LeftButton);
        std::array<uint8_t, 128> expected{};
        expected[std::size_t(index)] = 0x80;
        EXPECT_EQ(sim.gamepad().buttons, expected);
        guitest::Pump(250); // held across a few reads of the models
        EXPECT_EQ(sim.gamepad().buttons, expected) << "still held";
        EXPECT_TRUE(button->isDown());
        QTest::mouseRelease(button, Qt::LeftButton);
        EXPECT_EQ(sim.gamepad().buttons, (std::array<uint8_t, 128>{}));
    }

    // A button pressed elsewhere (the API, a test) shows down, and up again when released.
    sim.pressGamepadButton(4, true);
    EXPECT_TRUE(WaitFor([&] { return buttons[4]->isDown(); }, 2000));
    sim.pressGamepadButton(4, false);
    EXPECT_TRUE(WaitFor([&] { return !buttons[4]->isDown(); }, 2000));

    // Unplugged from the panel: the buttons let go and cannot be pressed.
    QTest::mousePress(buttons[2], Qt::LeftButton);
    QTest::mouseRelease(buttons[2], Qt::LeftButton);
    sim.pressGamepadButton(9, true);
    QTest::mouseClick(plug, Qt::LeftButton, {}, onBox);
    EXPECT_FALSE(sim.gamepadPlugged());
    EXPECT_EQ(sim.gamepad().buttons, (std::array<uint8_t, 128>{}));
    EXPECT_FALSE(buttons[9]->isEnabled());
    EXPECT_FALSE(buttons[9]->isDown());

    // Plugged from outside, the box follows.
    sim.plugGamepad(true);
    EXPECT_TRUE(WaitFor([&] { return plug->isChecked() && buttons[0]->isEnabled(); }, 2000));
}

// The histogram value the tracker answers is set from the panel and follows the model.
TEST_F(SimPanelTest, HistogramValueIsSetFromThePanel) {
    auto* histogram = panel->findChild<QSpinBox*>(QStringLiteral("SimHistogram"));
    ASSERT_NE(histogram, nullptr);
    EXPECT_FALSE(histogram->accessibleName().isEmpty());
    EXPECT_EQ(histogram->value(), sim.tracker().histogram);
    histogram->setValue(42); // red on the indicator page: under 100
    EXPECT_EQ(sim.tracker().histogram, 42);
    sim.tracker().histogram = 7;
    sim.plugGamepad(true); // any notified change reads the models again
    EXPECT_TRUE(WaitFor([&] { return histogram->value() == 7; }, 2000));
}

// On a 1280 x 1024 screen the panel opens beside the centred main window, away from the
// orientation view at the top left, the tray icon and the bands where trays and panels sit,
// whole or as much of it as the free strip holds.
TEST(SimPanelPlace, CoversNeitherTheMainWindowNorTheViewNorTheTray) {
    const QRect trayTopRight(1257, 0, 23, 24);
    const struct {
        const char* name;
        QRect screen;
        QList<QRect> avoid;
        QSize wanted;
    } cases[] = {
        {"1280 x 1024", {0, 0, 1280, 1024}, {{0, 0, 540, 560}}, {250, 900}},
        {"a tall panel", {0, 0, 1280, 1024}, {{0, 0, 540, 560}}, {250, 2000}},
        {"tray icon at the top right",
         {0, 0, 1280, 1024},
         {{0, 0, 540, 560}, trayTopRight},
         {250, 900}},
        {"a desktop panel at the bottom", {0, 0, 1280, 1000}, {{0, 0, 540, 560}}, {250, 900}},
        {"1920 x 1080", {0, 0, 1920, 1080}, {{0, 0, 540, 560}}, {250, 900}},
        {"view on the right", {0, 0, 1280, 1024}, {{1000, 0, 280, 300}}, {200, 600}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QRect main(QPoint(), QSize(763 + 4, 559 + 40));
        main.moveCenter(c.screen.center());
        const QRect place = TSimPanel::PlaceBeside(c.screen, main, c.avoid, c.wanted);
        EXPECT_TRUE(
            c.screen.adjusted(0, TSimPanel::kEdgeBand, 0, -TSimPanel::kEdgeBand).contains(place))
            << place.x() << "," << place.y() << " " << place.width() << "x" << place.height();
        EXPECT_FALSE(place.intersects(main));
        for (const QRect& other : c.avoid) {
            EXPECT_FALSE(place.intersects(other));
        }
        const int widest = std::max(c.screen.right() - main.right(), main.left() - c.screen.left());
        EXPECT_EQ(place.width(), std::min(c.wanted.width(), widest));
        EXPECT_GE(place.height(), std::min(c.wanted.height(), 400));
    }
}

// A state file that cannot be written is told once, however many changes follow, and again
// only after a write succeeded in between.
TEST(SimStateFile, AFileThatCannotBeWrittenIsToldOnce) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    sim::SimHidController controller;
    const QString path = dir.filePath(QStringLiteral("sim.json"));
    sim::SimStateKeeper keeper(controller, path);
    ASSERT_TRUE(keeper.Start());
    QStringList told;
    QObject::connect(&keeper, &sim::SimStateKeeper::writeFailed,
                     [&told](const QString& message) { told << message; });
    // A folder where the file should be: no write can succeed (whoever runs the test).
    const auto blockFile = [&] { return QFile::remove(path) && QDir().mkdir(path); };
    ASSERT_TRUE(blockFile());
    for (int i = 0; i < 5; ++i) {
        controller.plugGamepad(i % 2 == 0);
        guitest::Pump(20);
    }
    EXPECT_EQ(told.size(), 1) << told.join('\n').toStdString();
    ASSERT_TRUE(controller.gamepadPlugged()); // the last of the changes above
    ASSERT_TRUE(QDir().rmdir(path));
    controller.plugGamepad(false);
    guitest::Pump(20);
    EXPECT_TRUE(QFileInfo(path).isFile()) << "written again";
    ASSERT_TRUE(blockFile());
    controller.plugGamepad(true);
    guitest::Pump(20);
    EXPECT_EQ(told.size(), 2) << "told again after a write succeeded in between";
}

TEST_F(SimPanelTest, HeadPadMovesTheHeadThroughTheController) {
    auto* pad = panel->findChild<QWidget*>(QStringLiteral("SimHeadPad"));
    ASSERT_NE(pad, nullptr);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(pad);
    ASSERT_NE(face, nullptr);
    EXPECT_FALSE(face->text(QAccessible::Name).isEmpty());

    QSignalSpy changes(&sim, &sim::SimHidController::modelChanged);
    // The pad's right edge is yaw 180, its top pitch 90; its middle is the centre.
    QTest::mousePress(pad, Qt::LeftButton, {}, QPoint(pad->width() - 1, 0));
    QTest::mouseRelease(pad, Qt::LeftButton, {}, QPoint(pad->width() - 1, 0));
    EXPECT_GE(changes.count(), 1) << "the simulated joystick hears of the move";
    EXPECT_DOUBLE_EQ(sim.tracker().headYaw, 180.0);
    EXPECT_DOUBLE_EQ(sim.tracker().headPitch, 90.0);

    const qsizetype before = changes.count();
    QTest::mouseDClick(pad, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_GT(changes.count(), before);
    EXPECT_DOUBLE_EQ(sim.tracker().headYaw, 0.0) << "a double click centres the head";
    EXPECT_DOUBLE_EQ(sim.tracker().headPitch, 0.0);
}

} // namespace
