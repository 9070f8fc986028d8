#pragma once
// A push button drawn from a picture for its normal and its pressed look, with its caption drawn
// over them in the button's font and text colour. Unlike TJvImgBtn its pictures can be replaced
// after creation (language pictures) and its caption can wrap onto two lines.

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

class TPictureButton : public QAbstractButton {
    Q_OBJECT
public:
    // The button takes the size of `normal`; `pressed` is shown while it is held down.
    TPictureButton(const QString& objectName, const QString& caption, const QPixmap& normal,
                   const QPixmap& pressed, QWidget* parent);

    void SetPictures(const QPixmap& normal, const QPixmap& pressed);
    const QPixmap& NormalPicture() const { return normal_; }
    const QPixmap& PressedPicture() const { return pressed_; }

    // The pictures carry the caption (a language folder's pictures do): it is not drawn again.
    // The caption stays the button's text for assistive technology.
    void SetCaptionInPictures(bool inPictures);
    bool CaptionInPictures() const { return captionInPictures_; }

    void SetTextColour(const QColor& colour);
    // Breaks the caption between words when it does not fit on one line.
    void SetWordWrap(bool wrap);

    QSize sizeHint() const override { return normal_.deviceIndependentSize().toSize(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap normal_, pressed_;
    QColor textColour_{Qt::black};
    bool wordWrap_ = false;
    bool captionInPictures_ = false;
};

// A label that opens something when clicked: its text with a hand cursor, underlined while the
// mouse is over it. Assistive technology sees it as a push button named by its text.
class TLinkLabel : public QAbstractButton {
    Q_OBJECT
public:
    TLinkLabel(const QString& objectName, const QString& text, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hovered_ = false;
};
