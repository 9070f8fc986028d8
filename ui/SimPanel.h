#pragma once
// The simulator's window (--simulate): the indicator's three LEDs at their brightness, the
// tracker's on state and joystick output, plugging and unplugging of each device, a pad that
// moves the simulated head, the simulated gamepad (plugging, its buttons held down with the
// mouse), and the simulator's fault switches with the counts still armed.
// While shown it reads the models ten times a second and repaints only what changed; while
// hidden it does nothing.

#include <QTimer>
#include <QWidget>

#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

#include "sim/SimHid.h"

class TSimLeds;
class TSimHeadPad;

class TSimPanel : public QWidget {
    Q_OBJECT
public:
    // The controller is not owned and must outlive the panel.
    explicit TSimPanel(sim::SimHidController& controller, QWidget* parent = nullptr);

    // Reads the models into the panel (also done ten times a second while it is shown).
    void Refresh();

    // The timer behind the ten reads a second: active only while the panel is shown.
    const QTimer& RefreshTimer() const { return refresh_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // A fault counter's spin box and the model field it shows and sets.
    struct FaultCounter {
        QSpinBox* spin;
        int sim::Faults::*field;
    };

    QWidget* BuildDevices();
    QWidget* BuildHead();
    QWidget* BuildGamepad();
    QWidget* BuildFaults();

    sim::SimHidController& sim_;
    TSimLeds* leds_ = nullptr;
    QLabel* trackerState_ = nullptr;
    QLabel* axes_ = nullptr;
    QCheckBox* trackerPlug_ = nullptr;
    QCheckBox* indicatorPlug_ = nullptr;
    QCheckBox* unrelatedPlug_ = nullptr;
    QCheckBox* bootPlug_ = nullptr;
    TSimHeadPad* head_ = nullptr;
    QCheckBox* gamepadPlug_ = nullptr;
    std::vector<QPushButton*> gamepadButtons_; // button 1 first
    std::vector<FaultCounter> faultCounters_;
    QSpinBox* chunkLimit_ = nullptr;
    QCheckBox* zeroReportLength_ = nullptr;
    QTimer refresh_;
};
