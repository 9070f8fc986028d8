#pragma once
// The two query dialogs of the profile operations, each created once and shown again for every
// question: TfmnoxSaveQuery2b asks yes / no / cancel, TfmnoxCreateFile asks for a name. Both are
// skinned windows with picture buttons. The keyboard answers them as it answers any dialog: Tab
// moves between the controls (the focused button carries a dark dotted mark), Return or keypad
// Enter presses the focused button (else the accepting one), Space presses the focused button,
// Escape and closing the window answer cancel.

#include <QColor>
#include <QDialog>
#include <QPixmap>
#include <QRegion>
#include <QString>

class QAbstractButton;
class QLabel;
class QLineEdit;
class TJvImage;
class TLanguage;
class TPictureButton;
class TWindowDrag;

// What the two dialogs share: the answer codes, the keys, the close box that answers cancel, and
// the drag by the background and the text.
class TQueryDialog : public QDialog {
    Q_OBJECT
public:
    // The platform's modal results.
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;
    static constexpr int kYes = 6;
    static constexpr int kNo = 7;

    TWindowDrag& WindowDrag() const { return *drag_; }

protected:
    TQueryDialog(const QString& formName, Qt::WindowFlags flags);
    // Shows the dialog modally at `topLeft`; returns the answer, kCancel unless a button gave
    // another.
    int ExecAt(QPoint topLeft);

    // The button Return presses when no button has the focus.
    void SetAcceptButton(QAbstractButton* button) { acceptButton_ = button; }

    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

    TWindowDrag* drag_ = nullptr;

private:
    QAbstractButton* acceptButton_ = nullptr;
};

// TfmnoxSaveQuery2b: the yes / no / cancel question. A window without a frame whose shape is its
// background picture: the picture's sky-blue pixels are left out of the window.
class TfmnoxSaveQuery2b : public TQueryDialog {
    Q_OBJECT
public:
    // The colour that is cut out of the window (the forms' "sky blue").
    static inline const QColor kSkyBlue{0xA6, 0xCA, 0xF0};
    // The part of `picture` that is not sky blue.
    static QRegion ShapeOf(const QPixmap& picture);

    // `language` patches the form's components (its section fmnoxSaveQuery2b).
    explicit TfmnoxSaveQuery2b(const TLanguage& language);

    // Puts `text` into JvLabel1, shows the dialog modally in the middle of the screen with the
    // focus on "Да", and returns kYes, kNo or kCancel ("Отмена", the close picture, Escape, or
    // the window closed). A caption's first letter presses its button, and so do the Latin
    // "y" and "n" for "Да" and "Нет" whatever the interface's language.
    int Ask(const QString& text);

    void BtnYesClick() { done(kYes); }
    void BtnNoClick() { done(kNo); }
    void BtnCancelClick() { done(kCancel); }
    void JvImage2Click() { done(kCancel); }

    TJvImage* JvImage1 = nullptr;
    QLabel* JvLabel1 = nullptr;
    TPictureButton* BtnYes = nullptr;
    TPictureButton* BtnNo = nullptr;
    TPictureButton* BtnCancel = nullptr;
    TJvImage* JvImage2 = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

// TfmnoxCreateFile: asks for a profile's name. A window with a title bar, shown in the middle of
// the main window, with the edit ready for typing. A name that cannot name a profile's file is
// refused in the dialog itself: the reason replaces the prompt and the dialog stays open.
class TfmnoxCreateFile : public TQueryDialog {
    Q_OBJECT
public:
    // The language folder's pictures replace the designed ones where it has them: the
    // background, the edit's frame, and the buttons' looks.
    explicit TfmnoxCreateFile(const TLanguage& language);

    // Why `name` cannot name a profile (profiles::NameRefusal), in the interface's language;
    // empty when it can. The empty name is allowed here: confirming it answers like a cancel.
    static QString NameRefusal(const QString& name);

    // Puts `prompt` into JvLabel1, empties the edit and shows the dialog modally, centred on
    // `over` when that is on screen (else on the screen). Returns the edit's text exactly as
    // typed after "Ок" (a name NameRefusal accepts), else the empty string.
    QString Ask(const QString& prompt, const QWidget* over);

    // "Ок": closes with kOk when the name is acceptable, else shows why and keeps the dialog
    // open with the focus back in the edit.
    void BtnOkClick();
    void BtnCancelClick() { done(kCancel); }

    // The reason shown in place of the prompt; hidden while the typed name was not refused.
    QLabel* lbRefusal = nullptr;

    TJvImage* JvImage1 = nullptr;
    QLabel* JvLabel1 = nullptr;
    TJvImage* JvImage2 = nullptr;
    QLineEdit* JvEditName = nullptr;
    TPictureButton* BtnOk = nullptr;
    TPictureButton* BtnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetLanguagePictures(const TLanguage& language);
    // Shows `reason` in place of the prompt; empty: the prompt again.
    void ShowRefusal(const QString& reason);

    bool promptShown_ = false; // the prompt was hidden for a refusal
};
