/*
 * Draws the button as its base skin button until SetPictures gives it a non-null normal picture;
 * then only that picture, dimmed when disabled, with a dotted focus outline.
 */
#include "ui/pages/profiles/PageProfilesButton.h"

#include <QPainter>

void TProfilesButton::SetPictures(const QPixmap& normal, const QPixmap& pressed) {
    normal_ = normal;
    pressed_ = pressed;
    update();
}

void TProfilesButton::paintEvent(QPaintEvent* event) {
    if (!HasPictures()) {
        TJvImgBtn::paintEvent(event);
        return;
    }
    QPainter p(this);
    if (!isEnabled())
        p.setOpacity(0.45); // the language picture has no disabled look of its own
    // The pressed picture shows only while held down and present.
    p.drawPixmap(0, 0, isDown() && !pressed_.isNull() ? pressed_ : normal_);
    p.setOpacity(1.0);
    if (hasFocus()) {
        p.setPen(QPen(QColor(0, 0, 0, 120), 1, Qt::DotLine));
        p.drawRect(rect().adjusted(3, 3, -4, -4));
    }
}
