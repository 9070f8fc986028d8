#pragma once
// The look of the program: its pictures (compiled in from ui/skin/images), colours and the style
// sheet that gives edits, selectors, check boxes, tooltips and the progress bar the same skin.

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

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
// error: it is logged and an empty pixmap returned.
QPixmap Picture(const QString& name);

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
