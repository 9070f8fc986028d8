#pragma once
// A button of the profiles page: the skin's button until the language folder gives it pictures
// of its own (normal and pressed); then those alone — a language's button pictures carry their
// caption. The caption stays the button's text for assistive technology.

#include "ui/skin/SkinWidgets.h"

#include <QPixmap>

class TProfilesButton : public TJvImgBtn {
    Q_OBJECT
public:
    using TJvImgBtn::TJvImgBtn;

    // Pictures of the language folder, cropped or extended to the button's size; a null
    // `normal` keeps the skin. A null `pressed` shows `normal` while pressed too.
    void SetPictures(const QPixmap& normal, const QPixmap& pressed);
    bool HasPictures() const { return !normal_.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap normal_, pressed_;
};
