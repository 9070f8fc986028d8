/*
 * Two hand-painted buttons built on QAbstractButton. TPictureButton keeps a normal and a pressed
 * pixmap and takes the normal one's size. Each paint draws the picture, then the centred caption
 * unless the pictures carry it, then a focus ring. Its setters only store state and call update(),
 * so the next paintEvent uses it. TLinkLabel draws its text left-aligned in the palette's
 * window-text colour, underlined while the hover flag (set by enter and leave events) or the focus
 * is on.
 */
#include "ui/skin/PictureButton.h"

#include <QPainter>

// ---- TPictureButton ------------------------------------------------------------------------

TPictureButton::TPictureButton(const QString& objectName, const QString& caption,
                               const QPixmap& normal, const QPixmap& pressed, QWidget* parent)
    : QAbstractButton(parent) {
    setObjectName(objectName);
    setText(caption);
    setCursor(Qt::PointingHandCursor);
    SetPictures(normal, pressed);
}

void TPictureButton::SetPictures(const QPixmap& normal, const QPixmap& pressed) {
    normal_ = normal;
    pressed_ = pressed;
    // A null normal picture leaves the current size as it was. The size is in device-independent
    // pixels: a 290×70 "@2x" picture with ratio 2 fixes the button at 145×35.
    if (!normal_.isNull())
        setFixedSize(normal_.deviceIndependentSize().toSize());
    update();
}

void TPictureButton::SetCaptionInPictures(bool inPictures) {
    captionInPictures_ = inPictures;
    update();
}

void TPictureButton::SetTextColour(const QColor& colour) {
    textColour_ = colour;
    update();
}

void TPictureButton::SetWordWrap(bool wrap) {
    wordWrap_ = wrap;
    update();
}

void TPictureButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // While the button is held down without a pressed picture, the normal one stays.
    p.drawPixmap(0, 0, isDown() && !pressed_.isNull() ? pressed_ : normal_);
    if (!captionInPictures_) {
        // The caption is inset 2 pixels at each side and 1 at the bottom. It moves 1 pixel down
        // while the button is held.
        QRect textRect = rect().adjusted(2, 0, -2, -1);
        if (isDown())
            textRect.translate(0, 1);
        p.setFont(font());
        // A disabled button ignores textColour_ and uses this fixed colour.
        p.setPen(isEnabled() ? textColour_ : QColor(0x80, 0x88, 0x60));
        const int flags = Qt::AlignCenter | (wordWrap_ ? Qt::TextWordWrap : 0);
        p.drawText(textRect, flags, text());
    }
    if (hasFocus()) {
        p.setPen(QPen(QColor(255, 255, 255, 150), 1, Qt::DotLine));
        // The ring is inset 3 pixels at the left and top, 4 at the right and 5 at the bottom.
        p.drawRoundedRect(rect().adjusted(3, 3, -4, -5), 4, 4);
    }
}

// ---- TLinkLabel ----------------------------------------------------------------------------

TLinkLabel::TLinkLabel(const QString& objectName, const QString& text, QWidget* parent)
    : QAbstractButton(parent) {
    setObjectName(objectName);
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Coloured like a label: a background filled from the window colour, text in the window
    // text colour (a button would take the button colours).
    setBackgroundRole(QPalette::Window);
    setForegroundRole(QPalette::WindowText);
    // Auto-sized like a label: the text's width at the font set later is taken by adjustSize().
}

QSize TLinkLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    // The text's width and height plus 2 pixels each: text 60 pixels wide at a 14-pixel line
    // height gives 62×16.
    return {metrics.horizontalAdvance(text()) + 2, metrics.height() + 2};
}

void TLinkLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QFont f = font();
    f.setUnderline(hovered_ || hasFocus());
    p.setFont(f);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
}

void TLinkLabel::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    // The base handler still runs after the flag changes.
    QAbstractButton::enterEvent(event);
}

void TLinkLabel::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}
