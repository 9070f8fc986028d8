// The indicator page: colour rules of the value labels, the orientation angles, the brightness
// sliders, and the LED tests against the simulated indicator.
#include "ui/pages/PageRavadOrora.h"
#include "GuiTestSupport.h"
#include "core/CplData.h"
#include "sim/SimHid.h"
#include "ui/app/CplMain.h"
#include "ui/app/GuiView.h"
#include "ui/skin/Skin.h"
#include "ui/skin/SkinWidgets.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using guitest::WaitFor;
using Page = TfmnoxQuivraCplRavadOrora;

// The cases sit on both sides of each edge of the band. 34767 and 30767 lie exactly 2000 from
// 32767 and are blue, while 34768 and 30766, one step further out, are black. The full 16-bit ends
// and both int extremes must also come back black.
TEST(IndicatorColours, AxisBlueWithin2000OfTheCentreElseBlack) {
    struct Case {
        int value;
        unsigned colour;
    };
    for (const Case c :
         {Case{32767, Skin::kBlue}, Case{34767, Skin::kBlue}, Case{30767, Skin::kBlue},
          Case{34768, Skin::kBlack}, Case{30766, Skin::kBlack}, Case{0, Skin::kBlack},
          Case{65535, Skin::kBlack}, Case{std::numeric_limits<int>::min(), Skin::kBlack},
          Case{std::numeric_limits<int>::max(), Skin::kBlack}}) {
        // SCOPED_TRACE tags any failure with the value under test, since all cases share one
        // EXPECT.
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Page::AxisColour(c.value), c.colour);
    }
}

// The threshold is exclusive at 100: 99 is the last red value and 100 the first blue one. The
// FormColour checks fix the QColor each skin constant becomes, which the label colour checks in
// the fixture tests compare against.
TEST(IndicatorColours, HistogramRedBelow100) {
    EXPECT_EQ(Page::HistoColour(0), Skin::kRed);
    EXPECT_EQ(Page::HistoColour(99), Skin::kRed);
    EXPECT_EQ(Page::HistoColour(100), Skin::kBlue);
    EXPECT_EQ(Page::HistoColour(12345), Skin::kBlue);
    EXPECT_EQ(Skin::FormColour(Skin::kRed), QColor(255, 0, 0));
    EXPECT_EQ(Skin::FormColour(Skin::kBlue), QColor(0, 0, 255));
    EXPECT_EQ(Skin::FormColour(Skin::kBackgroundColour), QColor(0xC1, 0xDD, 0x38));
}

// The expected values fit a linear map: 0 goes to the low ends and 65535 to the high ends, so Z
// spans 360 degrees and X spans 180 degrees over 65535 steps. 32767 sits half a step below the
// middle 32767.5, giving 360/65535*(-0.5) ≈ -0.00275 and 180/65535*(-0.5) ≈ -0.00137.
TEST(IndicatorAngles, AxisRangeMapsOntoTheSphere) {
    struct Case {
        int x, y;
        float angleZ, angleX;
    };
    // The ends of the axes, and the value just below the middle: just below 0 (the tolerance
    // is far smaller than the distance from 0).
    const Case cases[] = {
        {0, 0, -180.0f, -90.0f},
        {65535, 65535, 180.0f, 90.0f},
        {32767, 32767, -0.00275f, -0.00137f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "X = " << c.x << ", Y = " << c.y);
        // AnglesFor is static, so these cases need no running application.
        const Page::OrientationAngles a = Page::AnglesFor(c.x, c.y);
        EXPECT_NEAR(a.AngleZ, c.angleZ, 0.00005f);
        EXPECT_NEAR(a.AngleX, c.angleX, 0.00005f);
    }
}

// Each test starts a fresh application through StartApp, keeps the RunningApp for the test's
// duration, and takes the page, the simulated HID controller and the core from it.
class IndicatorPage : public ::testing::Test {
protected:
    void SetUp() override {
        running = guitest::StartApp();
        page = running.app->View()->RavadOrora();
        // Asserting here ends the test before any body dereferences a null page.
        ASSERT_NE(page, nullptr);
        sim = running.app->Simulator();
        core = running.app->Core();
    }
    // Reads the WindowText role, which is the role the page's colour rules are checked through.
    static QColor Colour(QLabel* l) { return l->palette().color(QPalette::WindowText); }

    guitest::RunningApp running;
    Page* page = nullptr;
    sim::SimHidController* sim = nullptr;
    TDmTrackCpl* core = nullptr;
};

// Positions and sizes are pinned in absolute pixels, so any layout change must update these
// numbers.
TEST_F(IndicatorPage, LayoutAndTexts) {
    EXPECT_EQ(page->JvLabel1->pos(), QPoint(52, 15));
    EXPECT_EQ(page->JvLabel1->text(), QStringLiteral("Индикатор"));
    EXPECT_EQ(page->JvLabel2->text(), QStringLiteral("Трекер"));
    // The sliders leave room for their values before the test buttons.
    EXPECT_EQ(page->JvxSliderBlue->geometry(), QRect(52, 55, 525, 30));
    EXPECT_EQ(page->JvxSliderRed->geometry(), QRect(52, 94, 525, 30));
    EXPECT_EQ(page->JvxSliderIR->geometry(), QRect(52, 133, 525, 30));
    EXPECT_EQ(page->JvBtnTestBlue->geometry(), QRect(631, 55, 80, 30));
    EXPECT_EQ(page->JvBtnTestRed->geometry(), QRect(631, 91, 80, 30));
    EXPECT_EQ(page->JvBtnTestIR->geometry(), QRect(631, 127, 80, 30));
    for (QWidget* b :
         {static_cast<QWidget*>(page->JvBtnTestBlue), static_cast<QWidget*>(page->JvBtnTestIR)}) {
        EXPECT_EQ(static_cast<TJvImgBtn*>(b)->text(), QStringLiteral("Тест"));
    }
    EXPECT_EQ(page->JvLabel3->pos(), QPoint(52, 229));
    EXPECT_EQ(page->lbX->pos(), QPoint(101, 229));
    EXPECT_EQ(page->lbY->pos(), QPoint(101, 258));
    EXPECT_EQ(page->JvLabel5->pos(), QPoint(185, 229));
    EXPECT_EQ(page->lbHis->pos(), QPoint(231, 229));
    EXPECT_EQ(page->JvLabel3->text(), QStringLiteral("Ось Х:"));
    EXPECT_EQ(page->JvLabel5->text(), QStringLiteral("Хисто"));
    // Tab order red, blue, infrared.
    EXPECT_EQ(page->JvxSliderRed->nextInFocusChain(), page->JvxSliderBlue);
    EXPECT_EQ(page->JvxSliderBlue->nextInFocusChain(), page->JvxSliderIR);
}

TEST_F(IndicatorPage, ValueLabelsFollowTheirRules) {
    // 32767 is inside the 2000 band and so shows blue; 40000 is beyond 34767 and so shows black.
    page->SetLbAxis(32767, 40000);
    EXPECT_EQ(page->lbX->text(), QStringLiteral("32767"));
    EXPECT_EQ(page->lbY->text(), QStringLiteral("40000"));
    EXPECT_EQ(Colour(page->lbX), QColor(0, 0, 255));
    EXPECT_EQ(Colour(page->lbY), QColor(0, 0, 0));
    // Only the text is replaced, so the last colours remain.
    page->SetLbAxisOff();
    EXPECT_EQ(page->lbX->text(), QStringLiteral("--/--"));
    EXPECT_EQ(page->lbY->text(), QStringLiteral("--/--"));
    EXPECT_EQ(Colour(page->lbX), QColor(0, 0, 255)) << "colours stay";
    page->SetLbHisto(99);
    EXPECT_EQ(Colour(page->lbHis), QColor(255, 0, 0));
    page->SetLbHisto(100);
    EXPECT_EQ(Colour(page->lbHis), QColor(0, 0, 255));
    float z = 0, x = 0;
    // A callback installed now receives the angles of every later SetLbAxis call.
    page->OrientationView = [&](float angleZ, float angleX) {
        z = angleZ;
        x = angleX;
    };
    // Following AnglesFor, X = 65535 gives Z = 180 and Y = 0 gives X = -90.
    page->SetLbAxis(65535, 0);
    EXPECT_FLOAT_EQ(z, 180.0f);
    EXPECT_FLOAT_EQ(x, -90.0f);
}

TEST_F(IndicatorPage, HistogramOfTheTrackerShowsWhileThePageIsOnScreen) {
    // The window is shown and switched to the tracker page before the simulator reports a
    // histogram value.
    running.app->MainWindow()->ShowApplication();
    running.app->MainWindow()->JvImageTrackClick();
    sim->tracker().histogram = 42;
    // WaitFor polls until the label follows the simulator; 42 is below 100, so the label is red.
    ASSERT_TRUE(WaitFor([this] { return page->lbHis->text() == QStringLiteral("42"); }));
    EXPECT_EQ(Colour(page->lbHis), QColor(255, 0, 0));
}

TEST_F(IndicatorPage, SlidersStartAtTheCoreValuesAndOnlyTheUserChangesThem) {
    // The starting positions 255, 255 and 125 come from the core's profile.
    EXPECT_EQ(page->JvxSliderBlue->value(), 255);
    EXPECT_EQ(page->JvxSliderRed->value(), 255);
    EXPECT_EQ(page->JvxSliderIR->value(), 125);
    EXPECT_FALSE(core->ProfileChanged());
    // Moves the sliders without touching the profile, which leaves the IR slider at 30 for the key
    // press below.
    page->SetBrightnessSliders(10, 20, 30);
    EXPECT_EQ(core->Profile.BrightLedBlue, 255) << "setting from the program fires nothing";
    EXPECT_FALSE(core->ProfileChanged());

    running.app->MainWindow()->ShowApplication();
    running.app->MainWindow()->JvImageTrackClick();
    page->JvxSliderIR->setFocus();
    // One Right step moves IR from 30 to 31, and the profile takes the user's value.
    QTest::keyClick(page->JvxSliderIR, Qt::Key_Right);
    EXPECT_EQ(core->Profile.BrightLedIR, 31);
    // The change is in the profile file at once (and so no longer pending).
    EXPECT_FALSE(core->ProfileChanged());
    // Rereading Default.ini from disk shows the write happened. Blue there is still 255, because
    // the programmatic 10 was never saved.
    core::IniDocument saved;
    ASSERT_TRUE(saved.LoadFile(core->PathToProfiles + QStringLiteral("Default.ini")));
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("BrightNess"), QStringLiteral("IR"), -1), 31);
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("BrightNess"), QStringLiteral("Blue"), -1), 255);
    // A click 11 px from the left edge lands at the slider's minimum, 0.
    QTest::mouseClick(page->JvxSliderBlue, Qt::LeftButton, {}, QPoint(11, 15)); // the left end
    EXPECT_EQ(core->Profile.BrightLedBlue, 0);
    QTest::mouseClick(page->JvxSliderRed, Qt::LeftButton, {},
                      QPoint(page->JvxSliderRed->width() - 11, 15)); // the right end
    EXPECT_EQ(core->Profile.BrightLedRed, 255);
}

// Each slider shows its value beside it, whoever moves it; the LED itself changes only on
// "Тест".
TEST_F(IndicatorPage, EachSliderShowsItsValueBesideIt) {
    // Each row ties a slider to its value label, its test button, its accessible name and its
    // starting value.
    struct Row {
        TJvxSlider* slider;
        QLabel* value;
        TJvImgBtn* test;
        const char* name;
        int start;
    };
    const Row rows[] = {
        {page->JvxSliderBlue, page->lbBlueValue, page->JvBtnTestBlue, "Синий", 255},
        {page->JvxSliderRed, page->lbRedValue, page->JvBtnTestRed, "Красный", 255},
        {page->JvxSliderIR, page->lbIRValue, page->JvBtnTestIR, "ИК", 125},
    };
    running.app->MainWindow()->ShowApplication();
    running.app->MainWindow()->JvImageTrackClick();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_NE(r.value, nullptr);
        EXPECT_EQ(r.slider->accessibleName(), QString::fromUtf8(r.name)) << "the name is kept";
        EXPECT_EQ(r.value->text(), QString::number(r.start)) << "the start-up value";
        // Beside the slider, on its row, before the test button, with room for "255".
        const QRect label = r.value->geometry();
        // The label must lie strictly between the slider's right edge and the test button. It must
        // be vertically centred on the slider and wide enough for the widest value, "255".
        EXPECT_GT(label.left(), r.slider->geometry().right());
        EXPECT_LT(label.right(), r.test->geometry().left());
        EXPECT_EQ(label.center().y(), r.slider->geometry().center().y());
        EXPECT_LE(r.value->fontMetrics().horizontalAdvance(QStringLiteral("255")), label.width());
        EXPECT_TRUE(r.value->isVisible());

        // The LED command count taken before the moves proves that slider changes alone send
        // nothing to the indicator.
        const int ledCommands = sim->indicator().ledCommands;
        r.slider->setFocus();
        // End, Home and Right walk the value through 255, 0 and 1. The closing click then leaves
        // each slider at 255.
        QTest::keyClick(r.slider, Qt::Key_End);
        EXPECT_EQ(r.value->text(), QStringLiteral("255"));
        QTest::keyClick(r.slider, Qt::Key_Home);
        EXPECT_EQ(r.value->text(), QStringLiteral("0"));
        QTest::keyClick(r.slider, Qt::Key_Right);
        EXPECT_EQ(r.value->text(), QStringLiteral("1"));
        QTest::mouseClick(r.slider, Qt::LeftButton, {}, QPoint(r.slider->width() - 11, 15));
        EXPECT_EQ(r.value->text(), QStringLiteral("255"));
        EXPECT_EQ(sim->indicator().ledCommands, ledCommands) << "no LED command on a change";
    }
    // Positions set by the program show too (as after start-up).
    page->SetBrightnessSliders(10, 20, 30);
    EXPECT_EQ(page->lbBlueValue->text(), QStringLiteral("10"));
    EXPECT_EQ(page->lbRedValue->text(), QStringLiteral("20"));
    EXPECT_EQ(page->lbIRValue->text(), QStringLiteral("30"));
}

TEST_F(IndicatorPage, LedTestsReachTheIndicator) {
    // The profile is set directly, so the tests use 200 for blue and 0 for infrared without moving
    // any slider.
    core->Profile.BrightLedBlue = 200;
    core->Profile.BrightLedIR = 0;
    // Blue: lit for a second, then the ready pattern.
    bool blueDuring = false;
    int blueLevel = -1;
    // The timer fires 400 ms in, inside the roughly one-second test. It can only run if the click
    // handler keeps processing events while it waits, and it records the LED state at that moment.
    QTimer::singleShot(400, [&] {
        blueDuring = sim->indicator().blueOn;
        blueLevel = sim->indicator().blueLevel;
    });
    QTest::mouseClick(page->JvBtnTestBlue, Qt::LeftButton);
    EXPECT_TRUE(blueDuring);
    EXPECT_EQ(blueLevel, 200);
    EXPECT_EQ(sim->indicator().mask, 0x11) << "then the ready pattern: infrared, tracker off";

    // Red likewise.
    bool redDuring = false;
    QTimer::singleShot(400, [&] { redDuring = sim->indicator().redOn; });
    page->JvBtnTestRedClick();
    EXPECT_TRUE(redDuring);
    EXPECT_EQ(sim->indicator().mask, 0x11);

    // Infrared: stays as set, at the stored brightness, even 0.
    core->SetLedOff();
    page->JvBtnTestIRClick();
    EXPECT_EQ(sim->indicator().mask, 0x11);
    EXPECT_EQ(sim->indicator().irLevel, 0);
    // With 90 stored, the next infrared test lights the LED at exactly that level.
    core->Profile.BrightLedIR = 90;
    page->JvBtnTestIRClick();
    EXPECT_TRUE(sim->indicator().irOn);
    EXPECT_EQ(sim->indicator().irLevel, 90);
}

} // namespace
