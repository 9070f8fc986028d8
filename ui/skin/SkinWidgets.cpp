/*
 * Three hand-painted components whose pictures come from Skin::Picture. TJvImgBtn loads its four
 * pictures once and picks one on each paint by state. TJvImage is a QLabel that emits clicked() on
 * a left release inside it, and on Space, Return or Enter only while something is connected. It
 * draws a focus ring over the label's picture. TJvxSlider maps 0..255 onto its width less the
 * thumb's. Every value change passes through one valueChanged handler, where silent_, set only by
 * SetPosition, keeps userChanged from firing.
 */
#include "ui/skin/SkinWidgets.h"

#include "ui/skin/Accessibility.h"
#include "ui/skin/Skin.h"

#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

// ---- TJvImgBtn ----------------------------------------------------------------------------

TJvImgBtn::TJvImgBtn(const QString& objectName, const QString& caption, const QString& face,
                     QWidget* parent)
    : QAbstractButton(parent), normal_(Skin::Picture(face + QStringLiteral("_normal"))),
      hover_(Skin::Picture(face + QStringLiteral("_hover"))),
      down_(Skin::Picture(face + QStringLiteral("_down"))),
      disabled_(Skin::Picture(face + QStringLiteral("_disabled"))) {
    setObjectName(objectName);
    setText(caption);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(Skin::FormFont(12, true));
    // The other three pictures are drawn unscaled at 0,0 inside this size.
    setFixedSize(normal_.deviceIndependentSize().toSize());
}

QSize TJvImgBtn::sizeHint() const {
    return normal_.deviceIndependentSize().toSize();
}

void TJvImgBtn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Disabled wins over down, down over hovered: held while hovered shows down_.
    const QPixmap& face = !isEnabled() ? disabled_ : isDown() ? down_ : hovered_ ? hover_ : normal_;
    p.drawPixmap(0, 0, face);
    QRect textRect = rect().adjusted(0, 0, 0, -2);
    if (isDown()) {
        textRect.translate(0, 1);
    }
    p.setFont(font());
    p.setPen(isEnabled() ? QColor(0x14, 0x3F, 0x55) : QColor(0x80, 0x88, 0x60));
    // The caption is drawn first 1 pixel lower in the dark colour, then in the light one above it,
    // so the dark copy shows as a shadow.
    p.drawText(textRect.translated(0, 1), Qt::AlignCenter, text());
    p.setPen(isEnabled() ? QColor(Qt::white) : QColor(0xF4, 0xF6, 0xE8));
    p.drawText(textRect, Qt::AlignCenter, text());
    if (hasFocus()) {
        p.setPen(QPen(QColor(255, 255, 255, 150), 1, Qt::DotLine));
        p.drawRoundedRect(rect().adjusted(3, 3, -4, -5), 4, 4);
    }
}

void TJvImgBtn::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TJvImgBtn::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// ---- TJvImage -----------------------------------------------------------------------------

TJvImage::TJvImage(const QString& objectName, const QString& picture, QWidget* parent)
    : QLabel(parent) {
    setObjectName(objectName);
    const QPixmap pixmap = Skin::Picture(picture);
    setPixmap(pixmap);
    setFixedSize(pixmap.deviceIndependentSize().toSize());
    ui::InstallAccessibility();
}

bool TJvImage::Clickable() const {
    // This depends on connections, so a picture becomes keyboard-clickable once a form connects to
    // clicked(). Mouse clicks emit without this check.
    return isSignalConnected(QMetaMethod::fromSignal(&TJvImage::clicked));
}

void TJvImage::mouseReleaseEvent(QMouseEvent* event) {
    // A press dragged off the picture and released outside it emits nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
    QLabel::mouseReleaseEvent(event);
}

void TJvImage::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool press = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
    // The keypad flag is dropped so keypad Enter counts as unmodified. Shift+Space goes on to
    // QLabel. Repeats are skipped, so holding a key clicks once.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (press && modifiers == Qt::NoModifier && Clickable() && !event->isAutoRepeat()) {
        event->accept();
        emit clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

void TJvImage::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus()) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // With the default 2-pixel margins, a 40×40 image puts the dark line on a 34×34 rectangle at
    // (3,3) and the dotted line on 31×31 at (4.5,4.5).
    const QRectF ring = QRectF(rect()).marginsRemoved(focusRing_.toMarginsF());
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x0B, 0x2A, 0x3A), 2));
    p.drawRoundedRect(ring.adjusted(1, 1, -1, -1), 4, 4);
    p.setPen(QPen(QColor(Qt::white), 1, Qt::DotLine));
    p.drawRoundedRect(ring.adjusted(2.5, 2.5, -2.5, -2.5), 3, 3);
}

// ---- TJvxSlider ---------------------------------------------------------------------------

TJvxSlider::TJvxSlider(const QString& objectName, const QString& thumb, const QColor& fill,
                       QWidget* parent)
    : QAbstractSlider(parent), thumb_(Skin::Picture(thumb)),
      thumbFocus_(Skin::Picture(thumb + QStringLiteral("_focus"))), fill_(fill) {
    setObjectName(objectName);
    setOrientation(Qt::Horizontal);
    setRange(0, 255);
    setSingleStep(1);
    setPageStep(16);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Mouse, keys, wheel and SetPosition all repaint here; userChanged is emitted only while
    // silent_ is false.
    connect(this, &QAbstractSlider::valueChanged, this, [this](int v) {
        update();
        if (!silent_) {
            emit userChanged(v);
        }
    });
}

void TJvxSlider::SetPosition(int value) {
    // setValue emits valueChanged synchronously, so the handler sees silent_ as true. An equal
    // value emits nothing; QAbstractSlider clamps values outside 0..255.
    silent_ = true;
    setValue(value);
    silent_ = false;
}

QSize TJvxSlider::sizeHint() const {
    return {557, 30};
}

int TJvxSlider::ThumbWidth() const {
    return qRound(thumb_.deviceIndependentSize().width());
}

QRect TJvxSlider::GrooveRect() const {
    const int half = ThumbWidth() / 2;
    // At width 557 with a 21-pixel thumb, half is 10: the groove starts at x 10 and is 537 wide
    // and 6 high, centred vertically.
    return QRect(half, height() / 2 - 3, width() - 2 * half, 6);
}

int TJvxSlider::ThumbLeft() const {
    const int span = width() - ThumbWidth();
    // The thumb's left edge runs from 0 to width minus thumb. At width 557 and thumb 21, value 128
    // gives 128×536/255 ≈ 269.
    return QStyle::sliderPositionFromValue(minimum(), maximum(), value(), span);
}

int TJvxSlider::ValueAt(int x) const {
    const int span = width() - ThumbWidth();
    // The position is taken from the thumb's centre, so a click puts the centre under the pointer.
    // Positions beyond either end give 0 or 255.
    return QStyle::sliderValueFromPosition(minimum(), maximum(), x - ThumbWidth() / 2, span);
}

void TJvxSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF groove = GrooveRect();
    p.setPen(QPen(QColor(0x7E, 0x97, 0x20), 1));
    p.setBrush(QColor(0xF4, 0xF8, 0xDC));
    p.drawRoundedRect(groove.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    const int left = ThumbLeft();
    QRectF filled = groove.adjusted(1, 1, -1, -1);
    // The fill ends at the thumb's centre.
    filled.setRight(left + ThumbWidth() / 2.0);
    QColor fill = fill_;
    if (!isEnabled()) {
        fill = QColor(0xA9, 0xB7, 0x7A);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(filled, 2, 2);
    const QPixmap& thumb = hasFocus() ? thumbFocus_ : thumb_;
    p.drawPixmap(left, (height() - qRound(thumb.deviceIndependentSize().height())) / 2, thumb);
}

void TJvxSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // A click jumps straight to the pointer rather than stepping by pages, and since silent_ is
    // false, userChanged fires.
    setSliderDown(true);
    setValue(ValueAt(int(event->position().x())));
    event->accept();
}

void TJvxSlider::mouseMoveEvent(QMouseEvent* event) {
    // Moves without the left button held are ignored.
    if (!(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    setValue(ValueAt(int(event->position().x())));
    event->accept();
}

void TJvxSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Any button's release is accepted, but only the left one ends the drag.
        setSliderDown(false);
    }
    event->accept();
}
