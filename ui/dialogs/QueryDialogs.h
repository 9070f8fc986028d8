#pragma once
// The two query dialogs of the profile operations, each created once and shown again for every
// question: TfmnoxSaveQuery2b asks yes / no / cancel, TfmnoxCreateFile asks for a name. Both are
// skinned windows with picture buttons. The keyboard does not answer them: Enter and Escape do
// nothing, as designed; closing the window answers cancel.

#include <QColor>
#include <QDialog>
#include <QPixmap>
#include <QRegion>
#include <QString>

class QLabel;
class QLineEdit;
class TJvImage;
class TLanguage;
class TPictureButton;
class TWindowDrag;

// What the two dialogs share: the answer codes, the keys that do nothing, the close box that
// answers cancel, and the drag by the background and the text.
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

    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

    TWindowDrag* drag_ = nullptr;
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

    // Puts `text` into JvLabel1, shows the dialog modally in the middle of the screen and
    // returns kYes, kNo or kCancel ("Отмена", the close picture, or the window closed).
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
};

// TfmnoxCreateFile: asks for a name. A window with a title bar, shown in the middle of the main
// window, with the edit ready for typing.
class TfmnoxCreateFile : public TQueryDialog {
    Q_OBJECT
public:
    // The language folder's pictures replace the designed ones where it has them: the
    // background, the edit's frame, and the buttons' looks.
    explicit TfmnoxCreateFile(const TLanguage& language);

    // Puts `prompt` into JvLabel1, empties the edit and shows the dialog modally, centred on
    // `over` when that is on screen (else on the screen). Returns the edit's text exactly as
    // typed after "Ок", else the empty string.
    QString Ask(const QString& prompt, const QWidget* over);

    void BtnOkClick() { done(kOk); }
    void BtnCancelClick() { done(kCancel); }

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
};
