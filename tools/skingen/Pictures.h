#pragma once
// The list of the skin's pictures: a file name (without ".png") and the function that draws it.
// A picture with a painted caption is drawn once per language; its name starts with the
// language's folder, "ru/" or "en/".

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
// The program's icon at `size` x `size` pixels, and the sizes the icon theme and the program's
// own icon carry.
QImage Icon(int size);
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
} // namespace skin
