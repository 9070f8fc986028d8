#pragma once
// The look of the program: its pictures (compiled in from ui/skin/images), colours and the style
// sheet that gives edits, selectors, check boxes, tooltips and the progress bar the same skin.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QComboBox;

namespace Skin {

// Colours are written as in the forms: 24-bit values with red in the low byte.
constexpr unsigned kBackgroundColour = 3726785; // 0x38DDC1
constexpr unsigned kBlue = 0xFF0000;
constexpr unsigned kRed = 0x0000FF;
constexpr unsigned kBlack = 0x000000;

// A form colour value (red in the low byte) as a QColor.
QColor FormColour(unsigned bgr);

// The picture `name` (a file of ui/skin/images without ".png"). A missing picture is a programming
// error: it is logged and an empty pixmap returned. On a high-density screen (a device pixel
// ratio above 1) the picture drawn at twice the size, "name@2x", is taken: its
// devicePixelRatio() is 2 and its deviceIndependentSize() the designed size, so it is placed
// exactly where the plain one would be. Pictures with a painted caption come in the interface's
// language: Russian from images/ru/, any other language from images/en/.
QPixmap Picture(const QString& name);
// The same at `scale` 1 or 2, whatever the screen.
QPixmap PictureAtScale(const QString& name, int scale);
// The resource path Picture(name) reads at `scale` (1 or 2) in the interface's language.
QString PicturePath(const QString& name, int scale);
// The picture file `path` on disk (a language folder's picture), or its "@2x" twin beside it on
// a high-density screen when there is one; a null pixmap when neither loads.
QPixmap PictureFile(const QString& path);
// The scale whose pictures the screens want: 2 when any screen's device pixel ratio is above 1.
int PictureScale();
// While `log` is set (not null), Picture() and PictureAtScale() append the resource path of every
// picture they load to it (tests check which language's captions a window shows).
void SetPictureLog(QStringList* log);

// The program's icon with every size drawn (16 to 256 pixels), for the window and the tray.
QIcon ProgramIcon();

// The style sheet of every window of the program.
QString StyleSheet();

// Fonts of the forms: the common face at `pixelSize`, optionally bold. The face is Tahoma (the
// system's, or the metric-compatible one of Debian's fonts-wine); without it, DejaVu Sans at
// about 92 % of the size.
QFont FormFont(int pixelSize, bool bold = false);

// True when the forms' own face (Tahoma) is available.
bool HaveFormFace();

// Gives the selector `box` the form face at the largest size, at most `designedPixelSize`,
// at which every item's text fits the selector's text area under the current style; the
// smallest size tried is 7 pixels. Its drop-down list becomes a plain list at least as wide as
// its items need (the menu-like list a style sheet gives a selector cuts them short). Returns
// the size chosen.
int FitItemsFont(QComboBox& box, int designedPixelSize);

// Gives `widget` the form background (3726785) and the common font.
void ApplyFormLook(class QWidget& widget, int fontPixelSize = 12);

} // namespace Skin
