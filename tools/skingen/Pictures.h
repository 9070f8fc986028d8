#pragma once
// The list of the skin's pictures: a file name (without ".png") and the function that draws it.

#include <QImage>
#include <QString>

#include <functional>
#include <vector>

namespace skin {
struct PictureDef {
    QString name;
    std::function<QImage()> draw;
};
std::vector<PictureDef> AllPictures();
// The query dialogs' pictures (DialogPictures.cpp).
void AddDialogPictures(std::vector<PictureDef>& list);
// Button faces without captions: the green command face and the light dialog face.
QImage CommandButtonFace(int w, int h, bool pressed);
QImage DialogButtonFace(int w, int h, bool pressed);
// The pictures of the English language folder (Images/ENU): the buttons whose pictures a
// language replaces, with their English captions drawn in (LanguagePictures.cpp).
std::vector<PictureDef> EnglishPictures();
// The program's icon at `size` x `size` pixels (the skin's icon.png is the 64-pixel one).
QImage Icon(int size);
} // namespace skin
