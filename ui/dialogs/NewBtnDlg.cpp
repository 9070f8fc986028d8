/*
 * Builds the key-capture dialog and sends every key into the capture. event() takes key presses
 * aimed at the dialog itself, and eventFilter does the same for the two buttons. Both hand presses
 * to FormKeyDown, which turns the key and the modifiers held into a shortcut value for
 * SetCapturedKey. A controller button comes in through PressButton instead. FPrKey and FPrDevice
 * hold the capture and are mirrored into JvLabel2 and JvLabel3.
 */
#include "ui/dialogs/NewBtnDlg.h"

#include "platform/hotkeys/GlobalHotkeys.h"
#include "platform/keys/KeyCodes.h"
#include "ui/skin/Skin.h"
#include "ui/skin/SkinWidgets.h"

#include <QKeyEvent>
#include <QLabel>

namespace {

// QT_TRANSLATE_NOOP only marks the text under the TfmNewBtnDlg context; tr(kTitle) in this class
// looks it up at run time in that same context.
const char* const kTitle = QT_TRANSLATE_NOOP("TfmNewBtnDlg", "Нажмите нужную комбинацию клавиш");

// Creates a centred, plain-text label at `box` in the skin's form font of `pixelSize`; the parent
// owns it.
QLabel* AddLabel(QWidget* parent, const char* name, QRect box, int pixelSize, bool bold) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText); // controller names as the devices give them
    label->setFont(Skin::FormFont(pixelSize, bold));
    label->setGeometry(box);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

TfmNewBtnDlg::TfmNewBtnDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("fmNewBtnDlg"));
    setWindowTitle(tr(kTitle));
    setFixedSize(470, 200);
    setModal(true);
    Skin::ApplyFormLook(*this);
    // The dialog itself holds the keyboard focus, so every key comes to it.
    setFocusPolicy(Qt::StrongFocus);

    JvImage1 = new TJvImage(QStringLiteral("JvImage1"), QStringLiteral("capture_background"), this);
    JvImage1->move(0, 0);
    JvLabel1 = AddLabel(this, "JvLabel1", {0, 14, 470, 26}, 19, false);
    JvLabel1->setText(tr(kTitle));
    JvLabel2 = AddLabel(this, "JvLabel2", {24, 50, 422, 48}, 36, true);
    JvLabel3 = AddLabel(this, "JvLabel3", {24, 100, 422, 30}, 20, false);

    const QString face = QStringLiteral("button_145x35");
    JvMbOk = new TJvImgBtn(QStringLiteral("JvMbOk"), tr("Ок"), face, this);
    JvMbOk->move(55, 149);
    JvMbCancel = new TJvImgBtn(QStringLiteral("JvMbCancel"), tr("Отмена"), face, this);
    JvMbCancel->move(269, 149);
    // With the dialog as each button's event filter, keys typed while a button has the focus are
    // captured too (see eventFilter).
    for (TJvImgBtn* b : {JvMbOk, JvMbCancel}) {
        b->setFocusPolicy(Qt::TabFocus); // reached by Tab; a click answers at once anyway
        b->setFont(Skin::FormFont(13, true));
        b->installEventFilter(this);
    }
    connect(JvMbOk, &TJvImgBtn::clicked, this, [this] { JvMbOkClick(); });
    connect(JvMbCancel, &TJvImgBtn::clicked, this, [this] { JvMbCancelClick(); });
}

int TfmNewBtnDlg::Execute(QWidget* over) {
    // The dialog is centred only when `over` is visible; otherwise it keeps its current position.
    if (over && over->isVisible()) {
        move(over->geometry().center() - QPoint(width() / 2, height() / 2));
    }
    setResult(kResultCancel);
    const int result = exec();
    // Any other result, 0 included, is reported as kResultCancel, so only JvMbOkClick's
    // done(kResultOk) gives kResultOk.
    return result == kResultOk ? kResultOk : kResultCancel;
}

namespace {

// Tab or Shift+Tab without Ctrl or Alt: the keys that move the focus instead of being captured.
bool MovesFocus(const QKeyEvent& key) {
    // Shift is not checked because Shift+Tab arrives as Key_Backtab. Ctrl+Tab is captured rather
    // than moving the focus.
    return (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) &&
           !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

// Return, keypad Enter or Space without modifiers: what presses a focused button.
bool PressesButton(const QKeyEvent& key) {
    const bool pressKey =
        key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter || key.key() == Qt::Key_Space;
    // The keypad flag is masked out so that keypad Enter counts. Any Shift, Ctrl or Alt turns the
    // key into a capture instead: Ctrl+Space is captured.
    return pressKey && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

bool TfmNewBtnDlg::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Claims the key so that no shortcut of the application fires while capturing.
        event->accept();
        return true;
    case QEvent::KeyPress:
        // Only Tab and Backtab go on to QDialog, so they move the focus; every other key is taken
        // by FormKeyDown.
        if (MovesFocus(*static_cast<QKeyEvent*>(event)))
            return QDialog::event(event);
        FormKeyDown(static_cast<QKeyEvent*>(event));
        return true; // not even Escape reaches the dialog's own handling
    case QEvent::KeyRelease:
        // Releases are swallowed as well.
        FormKeyUp(static_cast<QKeyEvent*>(event));
        return true;
    default:
        return QDialog::event(event);
    }
}

bool TfmNewBtnDlg::eventFilter(QObject* watched, QEvent* event) {
    auto* button = qobject_cast<TJvImgBtn*>(watched);
    // Objects that are not TJvImgBtn get the base handling.
    if (!button)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        event->accept();
        return true;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (MovesFocus(*key))
            return false; // the button's own handling moves the focus on
        // A button-pressing key clicks the button instead of being captured. Auto-repeats are
        // accepted but ignored, so holding Return clicks once.
        if (PressesButton(*key)) {
            event->accept();
            if (!key->isAutoRepeat())
                button->click();
            return true;
        }
        // Any other key on a focused button becomes a capture, just as on the dialog.
        FormKeyDown(key);
        return true;
    }
    case QEvent::KeyRelease:
        FormKeyUp(static_cast<QKeyEvent*>(event));
        return true;
    default:
        // Mouse, paint and other events reach the button unchanged.
        return false;
    }
}

void TfmNewBtnDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The focus goes to the dialog itself, so the first key reaches event() rather than a button.
    setFocus(Qt::ActiveWindowFocusReason);
}

void TfmNewBtnDlg::reject() {
    done(kResultCancel); // the close box
}

void TfmNewBtnDlg::FormKeyDown(QKeyEvent* event) {
    event->accept();
    const bool keypad = event->modifiers().testFlag(Qt::KeypadModifier);
    uint8_t vk =
        platform::keys::VirtualKeyFromKeyEvent(event->key(), keypad, event->nativeVirtualKey());
    // A mapping of 0 is retried by the physical scan code, but only when SetKeyPlaces gave a
    // lookup.
    if (vk == 0 && keyPlaces_) {
        vk = keyPlaces_->PhysicalVirtualKey(event->nativeScanCode()); // Ф, ж: A, ;
    }
    // A key with no code at all leaves the current capture as it is.
    if (vk == 0) {
        return;
    }
    // Only Shift, Ctrl and Alt are kept; Meta and the keypad flag are dropped.
    Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // A modifier key drops its own flag. Ctrl alone gives Ctrl with no modifiers, while Ctrl
    // pressed with Shift held gives Ctrl with Shift.
    if (vk == platform::keys::kVkShift) {
        held &= ~Qt::ShiftModifier;
    } else if (vk == platform::keys::kVkControl) {
        held &= ~Qt::ControlModifier;
    } else if (vk == platform::keys::kVkMenu) {
        held &= ~Qt::AltModifier;
    }
    SetCapturedKey(platform::keys::ShortCut(vk, held));
}

void TfmNewBtnDlg::FormKeyUp(QKeyEvent* event) {
    // Accepting the release keeps it from propagating to the parent.
    event->accept();
}

void TfmNewBtnDlg::JvMbOkClick() {
    done(kResultOk);
}

void TfmNewBtnDlg::JvMbCancelClick() {
    done(kResultCancel);
}

void TfmNewBtnDlg::SetCapturedKey(uint32_t Value) {
    // Only the low 16 bits are kept: 0x10041 becomes 0x0041. If that equals the current FPrKey,
    // nothing is redrawn.
    const auto key = static_cast<uint16_t>(Value & 0xFFFF);
    if (key == FPrKey) {
        return;
    }
    FPrKey = key;
    // A nonzero key marks the device as "Keyboard"; zero empties both the device and JvLabel2.
    if (key != 0) {
        SetCapturedDevice(QStringLiteral("Keyboard"));
        JvLabel2->setText(platform::keys::ShortCutToText(key));
    } else {
        SetCapturedDevice(QString());
        JvLabel2->clear();
    }
}

void TfmNewBtnDlg::SetCapturedDevice(const QString& Value) {
    // An unchanged name leaves JvLabel3 alone.
    if (Value == FPrDevice) {
        return;
    }
    FPrDevice = Value;
    JvLabel3->setText(Value);
}

void TfmNewBtnDlg::PressButton(const QString& DeviceName, uint32_t KeyButton) {
    // FPrKey is set directly, with no equality check, so the label always shows the button:
    // KeyButton 3 reads "Button 3".
    FPrKey = static_cast<uint16_t>(KeyButton & 0xFFFF);
    SetCapturedDevice(DeviceName);
    JvLabel2->setText(QStringLiteral("Button %1").arg(FPrKey));
}
