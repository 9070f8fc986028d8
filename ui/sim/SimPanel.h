#pragma once
// The simulator's window (--simulate): the indicator's three LEDs at their brightness, the
// tracker's on state and joystick output, plugging and unplugging of each device, a pad that
// moves the simulated head, the simulated gamepad (plugging, its buttons held down with the
// mouse), and the simulator's fault switches with the counts still armed.
// While shown it reads the models when the simulator says they changed (at most twenty times a
// second) and repaints only what changed; while hidden, or while nothing happens, it does
// nothing. Changes made to the models behind the simulator's back (tracker(), faults()) show
// at the next notified change.

#include <QList>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QWindow;

#include "sim/SimHid.h"

class TSimLeds;
class TSimHeadPad;

class TSimPanel : public QWidget {
    Q_OBJECT
public:
    // The controller is not owned and must outlive the panel.
    explicit TSimPanel(sim::SimHidController& controller, QWidget* parent = nullptr);

    // Reads the models into the panel (also done after every notified change while shown).
    void Refresh();

    // A line at the top of the panel (the state file that cannot be written); empty hides it.
    void ShowNotice(const QString& text);
    QString Notice() const;

    // The whole column, unscrolled.
    QSize sizeHint() const override;

    // Where the panel opens on `screen` (the available desktop): beside `mainWindow` (where the
    // main window shows itself) in the wider free strip left or right of it, away from the
    // windows in `avoid` (the orientation view, the tray icon) and from a band of kEdgeBand at
    // the screen's top and bottom, as large as `wanted` allows within that strip. Frames
    // included.
    static constexpr int kEdgeBand = 32;
    static QRect PlaceBeside(const QRect& screen, const QRect& mainWindow,
                             const QList<QRect>& avoid, const QSize& wanted);

    // The timer that gathers a burst of changes into one read: active only while a change
    // waits to be shown.
    const QTimer& RefreshTimer() const { return refresh_; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // A fault counter's spin box and the model field it shows and sets.
    struct FaultCounter {
        QSpinBox* spin;
        int sim::Faults::*field;
    };

    // Keeps the panel usable while a modal dialog of the program is open (the panel belongs to
    // no dialog, yet its gamepad must reach the capture dialog): it becomes the dialog's
    // transient child, which Qt never blocks, until the dialog goes.
    void FollowModalWindow();

    QWidget* BuildDevices();
    QWidget* BuildHead();
    QWidget* BuildGamepad();
    QWidget* BuildFaults();

    sim::SimHidController& sim_;
    TSimLeds* leds_ = nullptr;
    QLabel* trackerState_ = nullptr;
    QLabel* axes_ = nullptr;
    QSpinBox* histogram_ = nullptr;
    QLabel* notice_ = nullptr;
    QCheckBox* trackerPlug_ = nullptr;
    QCheckBox* indicatorPlug_ = nullptr;
    QCheckBox* unrelatedPlug_ = nullptr;
    QCheckBox* bootPlug_ = nullptr;
    TSimHeadPad* head_ = nullptr;
    QCheckBox* gamepadPlug_ = nullptr;
    std::vector<QPushButton*> gamepadButtons_; // by index, 0 first
    std::vector<FaultCounter> faultCounters_;
    QSpinBox* chunkLimit_ = nullptr;
    QCheckBox* zeroReportLength_ = nullptr;
    QTimer refresh_;
    QPointer<QWindow> modal_; // the modal window the panel is a transient child of
};
