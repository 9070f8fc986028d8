#pragma once
// The list of the skin's pictures: a file name (without ".png"), the function that draws it and,
// for a picture with a painted caption, the language of the caption ("ru" or "en"; such a
// picture is drawn once per language and lives in that language's folder).

#include <QImage>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace skin {
struct PictureDef {
    PictureDef(QString name_, std::function<QImage()> draw_, QString language_ = {})
        : name(std::move(name_)), draw(std::move(draw_)), language(std::move(language_)) {}
    QString name;
    std::function<QImage()> draw;
    QString language; // empty: no caption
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
