/*
 * Paints the profiles button from its two pictures once they are set; until then the base image
 * button does the painting. While the button is held, its text moves one pixel down, and a dotted
 * rectangle marks focus.
 */
#include "PageProfilesButton.h"

#include "Skin.h"

#include <QPainter>

void TProfilesButton::SetPictures(const QPixmap& normal, const QPixmap& pressed) {
    normal_ = normal;
    pressed_ = pressed;
    if (HasPictures())
        setFont(Skin::FormFont(13));
    update();
}

void TProfilesButton::paintEvent(QPaintEvent* event) {
    if (!HasPictures()) {
        TJvImgBtn::paintEvent(event);
        return;
    }
    QPainter p(this);
    // Without a pressed picture, the normal one also serves for the held state.
    p.drawPixmap(0, 0, isDown() && !pressed_.isNull() ? pressed_ : normal_);
    p.setFont(font());
    p.setPen(isEnabled() ? QColor(Qt::black) : QColor(0x80, 0x80, 0x80));
    p.drawText(rect().translated(0, isDown() ? 1 : 0), Qt::AlignCenter, text());
    if (hasFocus()) {
        p.setPen(QPen(QColor(0, 0, 0, 120), 1, Qt::DotLine));
        p.drawRect(rect().adjusted(3, 3, -4, -4));
    }
}
