#pragma once
// TfmnoxQuivraCplRavadOrora, the indicator page: brightness and tests of the indicator's three
// LEDs, and the tracker's live values (axes and histogram). Its test mode lives in the core
// (TIndicatorTestMode); TrackerToTest / TrackerOffTest delegate there.

#include "core/Forms.h"
#include "profiles/ProfileStore.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class TDmTrackCpl;
class TJvImgBtn;
class TJvxSlider;

class TfmnoxQuivraCplRavadOrora : public QWidget, public core::IndicatorPageView {
    Q_OBJECT
public:
    // The core is not owned and must outlive the page; the page registers itself with it.
    explicit TfmnoxQuivraCplRavadOrora(TDmTrackCpl& core, QWidget* parent = nullptr);
    ~TfmnoxQuivraCplRavadOrora() override;

    // The page is on screen (hosted in the main window, which is shown).
    bool IndicatorPageShowing() const override;
    // Display operations; they work whether or not the page is shown.
    void SetLbAxis(int X, int Y) override;
    void SetLbAxisOff() override;
    void SetLbHisto(int Value) override;

    // Slider positions from the core's values, once at start-up; fires no change handler.
    void SetBrightnessSliders(int blue, int red, int ir) override;

    void TrackerToTest(bool Force);
    void TrackerOffTest(bool Force);

    void JvBtnTestBlueClick();
    void JvBtnTestRedClick();
    void JvBtnTestIRClick();

    QLabel* JvLabel1 = nullptr;
    TJvxSlider* JvxSliderBlue = nullptr;
    TJvxSlider* JvxSliderRed = nullptr;
    TJvxSlider* JvxSliderIR = nullptr;
    // Beside each slider: its value, 0-255, as the slider moves (by the user or the program).
    QLabel* lbBlueValue = nullptr;
    QLabel* lbRedValue = nullptr;
    QLabel* lbIRValue = nullptr;
    TJvImgBtn* JvBtnTestBlue = nullptr;
    TJvImgBtn* JvBtnTestRed = nullptr;
    TJvImgBtn* JvBtnTestIR = nullptr;
    QLabel* JvLabel2 = nullptr;
    QLabel* JvLabel3 = nullptr;
    QLabel* lbX = nullptr;
    QLabel* JvLabel4 = nullptr;
    QLabel* lbY = nullptr;
    QLabel* JvLabel5 = nullptr;
    QLabel* lbHis = nullptr;

    // The orientation view's angles for axis values 0..65535 (centre 32767), in degrees.
    struct OrientationAngles {
        float AngleZ;
        float AngleX;
    };
    static OrientationAngles AnglesFor(int X, int Y);
    // Set by the orientation view when it exists: SetLbAxis hands it AngleZ and AngleX.
    std::function<void(float AngleZ, float AngleX)> OrientationView;

    // Colour rules of the value labels (form colour values, red in the low byte).
    static unsigned AxisColour(int value);
    static unsigned HistoColour(int value);

protected:
    // The core's histogram poll runs only while the page is on screen.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FormCreate();
    void BrightnessChanged(TProfileStore::Led led, int value, const char* handler);

    TDmTrackCpl& core_;
    // Null once the core is gone (the program ends the core before its pages).
    QPointer<TDmTrackCpl> coreAlive_;
};
