#pragma once
// TfmNewBtnDlg: the capture dialog of the bindings page. It records the last key combination
// pressed on the keyboard or the last controller button pressed (handed in by the controller
// poll through PressButton), whichever came last. Every key is taken for the capture, Enter and
// Escape included, but Tab and Shift+Tab, which move the focus between the dialog and its two
// buttons: on a focused button Return, keypad Enter and Space press it. Only "Ок" (result 1) and
// "Отмена" (result 2) close it, and closing the window counts as "Отмена".

#include <QDialog>
#include <QString>

#include <cstdint>

class QKeyEvent;
class QLabel;
namespace platform {
class GlobalHotkeys;
}
class TJvImage;
class TJvImgBtn;

class TfmNewBtnDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kResultOk = 1;
    static constexpr int kResultCancel = 2;

    // Created once by the bindings page, which owns it.
    explicit TfmNewBtnDlg(QWidget* parent);

    // Shows the dialog modally, centred on `over` when that is on screen, and returns
    // kResultOk or kResultCancel.
    int Execute(QWidget* over);

    // Where the place of a key is looked up when the active layout types a symbol that has no
    // virtual-key code (Ф is the key A); not owned, may be null (no lookup).
    void SetKeyPlaces(const platform::GlobalHotkeys* keys) { keyPlaces_ = keys; }

    // A key went down: the key with the modifiers held, where a modifier key pressed alone does
    // not count as its own modifier (Ctrl alone is the key Ctrl, not "Ctrl+"). A key that has no
    // virtual-key code, not even by its place, changes nothing.
    void FormKeyDown(QKeyEvent* event);
    // A key went up: taken, nothing else.
    void FormKeyUp(QKeyEvent* event);
    void JvMbOkClick();
    void JvMbCancelClick();

    // A controller button during capture: it becomes the capture, shown as "Button N".
    void PressButton(const QString& DeviceName, uint32_t KeyButton);
    // The captured shortcut value (low 16 bits of `Value`); 0 clears the capture. The same value
    // again changes nothing.
    void SetCapturedKey(uint32_t Value);
    // The captured device: "Keyboard", a controller's name, or empty.
    void SetCapturedDevice(const QString& Value);

    // FPrKey: the captured shortcut value or controller button index; 0 = nothing.
    uint16_t PrKey() const { return FPrKey; }
    // FPrDevice: "Keyboard", a controller's name, or empty.
    const QString& PrDevice() const { return FPrDevice; }

    TJvImage* JvImage1 = nullptr;
    QLabel* JvLabel1 = nullptr;
    QLabel* JvLabel2 = nullptr; // the captured key or button
    QLabel* JvLabel3 = nullptr; // the captured device
    TJvImgBtn* JvMbOk = nullptr;
    TJvImgBtn* JvMbCancel = nullptr;

protected:
    bool event(QEvent* event) override;
    // The form sees the keys before its focused button does.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    uint16_t FPrKey = 0;
    QString FPrDevice;
    const platform::GlobalHotkeys* keyPlaces_ = nullptr;
};
