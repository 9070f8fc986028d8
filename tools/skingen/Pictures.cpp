// Every picture of the skin, one function each. Sizes are the sizes the windows place them at.
#include "Pictures.h"

#include "Palette.h"
#include "Shapes.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include <functional>
#include <vector>

namespace skin {

namespace {

// The main window's background: a light-to-base gradient in the top 150 rows, hatched in its top
// 100, and a darker footer band from row 466 to the bottom.
QImage MainBackground() {
    QImage img = NewBackground(763, 559);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient runs from y 0 to 150, the same band that fillRect covers, so it ends exactly in
    // the base colour.
    QLinearGradient head(0, 0, 0, 150);
    head.setColorAt(0.0, kBackgroundLight);
    head.setColorAt(1.0, kBackground);
    p.fillRect(QRect(0, 0, 763, 150), head);
    Hatching(p, QRectF(0, 0, 763, 100), QColor(255, 255, 255, 28), 7);
    // Status plate behind the device lines, and the line under the navigation.
    FramedPanel(p, QRectF(16, 14, 500, 60));
    // The half-pixel y puts the 1-pixel line on a single pixel row with antialiasing on.
    p.setPen(QPen(kFrameLine, 1.0));
    p.drawLine(QPointF(20, 149.5), QPointF(743, 149.5));
    // Footer plate behind the check box and the button.
    QLinearGradient foot(0, 466, 0, 559);
    foot.setColorAt(0.0, kBackground);
    foot.setColorAt(1.0, kBackgroundDark);
    // The footer is 559 - 466 = 93 rows tall and runs from base to dark.
    p.fillRect(QRect(0, 466, 763, 93), foot);
    // Still uses the kFrameLine pen set above; fillRect does not change the pen.
    p.drawLine(QPointF(20, 466.5), QPointF(743, 466.5));
    FramedPanel(p, QRectF(16, 486, 260, 54));
    return img;
}

// A 113 x 43 navigation tab: a glyph at the left and the caption centred in the rest. The active
// tab is accent-coloured with white ink.
QImage Nav(Glyph glyph, const QString& text, bool active) {
    QImage img = NewPicture(113, 43);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The tab body leaves 3 rows at the top and 1 pixel at the sides and bottom transparent.
    const QRectF r(1, 3, 111, 39);
    if (active) {
        RoundedGradient(p, r, 7, kAccentLight, kAccentDark, kAccentDark.darker(130));
        p.setPen(QPen(QColor(255, 255, 255, 90), 1.0));
        p.drawLine(QPointF(8, 5.5), QPointF(105, 5.5));
        // Marker pointing at the page below.
        p.setPen(Qt::NoPen);
        p.setBrush(kBackgroundLight);
        QPainterPath tri;
        // The triangle is centred on x 56.5, half of 113, with its base on row 42 and its tip at
        // row 36.
        tri.moveTo(50, 42);
        tri.lineTo(56.5, 36);
        tri.lineTo(63, 42);
        tri.closeSubpath();
        p.drawPath(tri);
    } else {
        RoundedGradient(p, r, 7, QColor(0xE6, 0xF3, 0xA6), QColor(0xB3, 0xCF, 0x36), kFrameLine);
        p.setPen(QPen(QColor(255, 255, 255, 160), 1.0));
        p.drawLine(QPointF(8, 5.5), QPointF(105, 5.5));
    }
    // White on the accent body of the active tab, olive ink on the light one.
    const QColor ink = active ? QColor(Qt::white) : kInk;
    DrawGlyph(p, glyph, QRectF(7, 13, 17, 17), ink);
    // The caption box starts at x 27, just right of the 17-pixel glyph box at 7, and runs to the
    // tab body's right edge.
    CentredText(p, QRectF(27, 3, 84, 37), text, 11, true, ink);
    return img;
}

QImage Lamp() {
    QImage img = NewPicture(17, 17);
    QPainter p(&img);
    // With glow 0.12 the halo reaches about 1.6 pixels past the 13-pixel LED, inside the 2-pixel
    // margin of the 17 x 17 picture.
    Led(p, QRectF(2, 2, 13, 13), kLedBlue, 0.12);
    return img;
}

QImage Logo() {
    QImage img = NewPicture(189, 40);
    QPainter p(&img);
    Wordmark(p, QRectF(4, 2, 183, 36), kInk, true);
    return img;
}

// The four states each command button is drawn in. AllPictures writes them into names as normal,
// hover, down and disabled.
enum class Face { Normal, Hover, Down, Disabled };

// `lit`: the warm face of a command that is switched on (the bindings page's on/off button while
// the tracker runs), so that the state shows on the button itself.
QImage Button(int w, int h, Face face, bool lit = false) {
    QImage img = NewPicture(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, w, h);
    // The corner radius follows the height: 9 for 30-high buttons, 10.5 for 35.
    const qreal rad = h * 0.3;
    // Drop shadow.
    p.setPen(Qt::NoPen);
    // The shadow is the whole rect moved 1 right and 2 down, fainter when pressed.
    p.setBrush(QColor(0x2F, 0x3A, 0x08, face == Face::Down ? 20 : 55));
    p.drawRoundedRect(r.adjusted(1, 2, 0, 0), rad, rad);
    // The body is 1 narrower and 2 shorter than the picture, so the shadow shows along its right
    // and bottom.
    const QRectF body = r.adjusted(0, 0, -1, -2);
    const QColor light = lit ? kLitLight : kAccentLight;
    const QColor mid = lit ? kLit : kAccent;
    const QColor dark = lit ? kLitDark : kAccentDark;
    switch (face) {
    case Face::Normal:
        RoundedGradient(p, body, rad, light, mid, dark);
        break;
    case Face::Hover:
        RoundedGradient(p, body, rad, light.lighter(118), light, dark);
        break;
    case Face::Down:
        // Pressed: dark at the top and moved 1 pixel down. The shadow's bottom 2 rows leave room
        // for that without clipping.
        RoundedGradient(p, body.translated(0, 1), rad, dark, mid, dark);
        break;
    case Face::Disabled:
        RoundedGradient(p, body, rad, QColor(0xC4, 0xCE, 0x9E), kDisabled, kDisabled.darker(130));
        break;
    }
    // The top highlight runs from x rad to w - rad - 1, inside the rounded corners: 9 to 120 on a
    // 130-wide button. It is left off when pressed.
    if (face != Face::Down) {
        p.setPen(QPen(QColor(255, 255, 255, face == Face::Disabled ? 70 : 110), 1.0));
        p.drawLine(QPointF(rad, 1.5), QPointF(w - rad - 1, 1.5));
    }
    return img;
}

} // namespace

QImage CommandButtonFace(int w, int h, bool pressed) {
    // Only the normal and down faces; the lit faces are never produced here.
    return Button(w, h, pressed ? Face::Down : Face::Normal);
}

namespace {

// A 22 x 28 slider thumb with an LED of the given colour. With focus, an accent ring is drawn
// first so the body covers its inner half.
QImage Thumb(const QColor& led, bool focus) {
    QImage img = NewPicture(22, 28);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (focus) {
        p.setPen(QPen(kAccent, 2.0));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(1, 1, 20, 26), 6, 6);
    }
    RoundedGradient(p, QRectF(3, 3, 16, 22), 5, QColor(0xFA, 0xFC, 0xEE), QColor(0xCF, 0xD9, 0xA8),
                    kInkSoft);
    Led(p, QRectF(5.5, 8.5, 11, 11), led, 0.0);
    return img;
}

QImage CheckBox(bool checked) {
    QImage img = NewPicture(16, 16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    RoundedGradient(p, QRectF(0, 0, 16, 16), 3, Qt::white, QColor(0xE6, 0xEE, 0xC8), kFrameLine);
    if (checked) {
        QPen pen(kAccent, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        QPainterPath tick;
        // Three points make the tick: down-right to the bottom, then up to the top right, with
        // round caps and joins.
        tick.moveTo(3.6, 8.4);
        tick.lineTo(6.8, 11.6);
        tick.lineTo(12.6, 4.2);
        p.drawPath(tick);
    }
    return img;
}

QImage ComboArrow() {
    // A solid 9 x 6 triangle pointing down, its tip at the middle of the bottom edge.
    QImage img = NewPicture(9, 6);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    QPainterPath tri;
    tri.moveTo(0, 0);
    tri.lineTo(9, 0);
    tri.lineTo(4.5, 6);
    tri.closeSubpath();
    p.drawPath(tri);
    return img;
}

} // namespace

// The disc is always drawn. Large sizes get the full mark, and small sizes get a simpler one that
// stays legible.
QImage Icon(int size) {
    QImage img = NewPicture(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0); // drawn on a 64-pixel grid
    QRadialGradient g(QPointF(24, 20), 48);
    g.setColorAt(0.0, kBackgroundLight);
    g.setColorAt(1.0, kBackgroundDark);
    p.setBrush(g);
    p.setPen(QPen(kInk, 2.5));
    p.drawEllipse(QRectF(3, 3, 58, 58));
    // At 32 pixels and up the three-ring mark is used. At 16 the scale is 0.25, and its thin arcs
    // would blur together.
    if (size >= 32) {
        // A 44-unit mark at (10, 10) is centred on (32, 32), the disc's own centre.
        MakerMark(p, QPointF(10, 10), 44, kAccent);
        return img;
    }
    // At tray and menu sizes three arcs run together: a dot and two bold arcs stay apart.
    const QPointF c(32, 32);
    p.setBrush(kAccent);
    p.setPen(Qt::NoPen);
    p.drawEllipse(c, 7, 7);
    p.setBrush(Qt::NoBrush);
    for (const qreal rad : {16.0, 25.0}) {
        p.setPen(QPen(kAccent, 6.5, Qt::SolidLine, Qt::FlatCap));
        // Two bold arcs of 230 degrees from 40 degrees. At size 16 the 6.5-unit pen becomes about
        // 1.6 pixels.
        p.drawArc(QRectF(c.x() - rad, c.y() - rad, 2 * rad, 2 * rad), 40 * 16, 230 * 16);
    }
    return img;
}

namespace {

// A framed panel filling the whole transparent picture.
QImage Frame(int w, int h) {
    QImage img = NewPicture(w, h);
    QPainter p(&img);
    FramedPanel(p, QRectF(0, 0, w, h));
    return img;
}

// A sphere with meridians and the two axes: the tracker's view of the head.
void Sphere(QPainter& p, QPointF c, qreal r, bool axes) {
    // The painter state is saved because this changes pen, brush and hints, and callers draw text
    // on after it.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(c - QPointF(r * 0.35, r * 0.4), r * 1.4);
    g.setColorAt(0.0, QColor(0xF6, 0xFB, 0xDF));
    g.setColorAt(0.6, QColor(0xCF, 0xE6, 0x6A));
    g.setColorAt(1.0, kBackgroundDark.darker(115));
    p.setBrush(g);
    p.setPen(QPen(kFrameLine.darker(120), 1.4));
    p.drawEllipse(c, r, r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x5A, 0x6B, 0x16, 110), 1.0));
    // Three lines of longitude and three of latitude, at 1/4, 2/4 and 3/4 of the radius.
    for (int i = 1; i <= 3; ++i) {
        const qreal k = i / 4.0;
        p.drawEllipse(c, r * k, r);
        p.drawEllipse(c, r, r * k);
    }
    if (axes) {
        QPen pen(kAccent, 2.6, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        // The axes extend 1.25 radii from the centre: 97.5 pixels for r = 78.
        p.drawLine(c - QPointF(r * 1.25, 0), c + QPointF(r * 1.25, 0));
        p.drawLine(c + QPointF(0, r * 1.25), c - QPointF(0, r * 1.25));
        p.setBrush(kAccent);
        p.setPen(Qt::NoPen);
        QPainterPath ax;
        const QPointF ex = c + QPointF(r * 1.25, 0);
        // Arrowheads: the X tip is 8 pixels past the right end, the Y tip 8 pixels above the top
        // end.
        ax.moveTo(ex + QPointF(8, 0));
        ax.lineTo(ex + QPointF(-2, -5));
        ax.lineTo(ex + QPointF(-2, 5));
        ax.closeSubpath();
        const QPointF ey = c - QPointF(0, r * 1.25);
        ax.moveTo(ey + QPointF(0, -8));
        ax.lineTo(ey + QPointF(-5, 2));
        ax.lineTo(ey + QPointF(5, 2));
        ax.closeSubpath();
        p.drawPath(ax);
        CentredText(p, QRectF(ex.x() - 6, ex.y() + 6, 16, 16), QStringLiteral("X"), 14, true,
                    kAccent);
        CentredText(p, QRectF(ey.x() + 6, ey.y() - 10, 16, 16), QStringLiteral("Y"), 14, true,
                    kAccent);
        p.setBrush(kLedRed);
        p.setPen(QPen(Qt::white, 1.5));
        // The red dot is offset 0.32 r right and 0.22 r up, about (25, -17) for r = 78.
        p.drawEllipse(c + QPointF(r * 0.32, -r * 0.22), 5, 5);
    }
    p.restore();
}

QImage SetsBackground() {
    QImage img = NewBackground(750, 317);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The plate spans x 14 to 284, whose middle is the sphere's x of 149.
    FramedPanel(p, QRectF(14, 6, 270, 300));
    Hatching(p, QRectF(20, 12, 258, 288), QColor(0x7E, 0x97, 0x20, 26), 9);
    // With the arrowhead the Y axis reaches up to y 34.5, still inside the plate, which starts at
    // 6.
    Sphere(p, QPointF(149, 140), 78, true);
    CentredText(p, QRectF(20, 246, 258, 24), QStringLiteral("QUIVRA TRACKER"), 13, true, kInkSoft);
    return img;
}

// The bindings page: a plate behind the first two rows with the column titles above it; row 3
// and the off-mode choice sit on their own picture (BindingsArea).
QImage BindingsBackground() {
    QImage img = NewBackground(763, 317);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    Hatching(p, QRectF(0, 0, 763, 317), QColor(255, 255, 255, 18), 9);
    // The plate spans x 38 to 725, the same width as the 687-wide BindingsArea picture.
    FramedPanel(p, QRectF(38, 36, 687, 94));
    // Column titles "Тип ввода" and "Кнопка" stand on a light strip.
    RoundedGradient(p, QRectF(413, 14, 293, 28), 6, kBackgroundLight, kBackground, kFrameLine);
    p.setPen(QPen(kFrameLine, 1.0));
    // A divider between the two column titles on the 413 to 706 strip.
    p.drawLine(QPointF(555.5, 17), QPointF(555.5, 39));
    // Dotted guides between the rows.
    p.setPen(QPen(QColor(0x7E, 0x97, 0x20, 120), 1.0, Qt::DotLine));
    // The dotted guide across the plate between the first and second rows.
    p.drawLine(QPointF(48, 85.5), QPointF(715, 85.5));
    return img;
}

// The profiles page: one plate holding the column titles on a light strip and the list below
// them; the buttons stand on the bare background.
QImage ProfilesBackground() {
    QImage img = NewBackground(763, 317);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    Hatching(p, QRectF(0, 0, 763, 317), QColor(255, 255, 255, 18), 9);
    // The plate spans x 42 to 723 and y 14 to 260.
    FramedPanel(p, QRectF(42, 14, 681, 246));
    // The titles "Вкл/Выкл", "Имя профиля", "Приложение", "Автовключение" stand on the strip,
    // divided where the list's columns meet.
    RoundedGradient(p, QRectF(50, 22, 665, 24), 6, kBackgroundLight, kBackground, kFrameLine);
    p.setPen(QPen(kFrameLine, 1.0));
    // Three dividers split the 50 to 715 strip into the four title cells.
    for (const qreal x : {149.5, 342.5, 571.5})
        p.drawLine(QPointF(x, 25), QPointF(x, 43));
    return img;
}

QImage BindingsArea() {
    // The plate for row 3 and the off-mode choice, with a dotted guide at y 47.5 between them.
    QImage img = NewPicture(687, 83);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    FramedPanel(p, QRectF(0, 0, 687, 83));
    p.setPen(QPen(QColor(0x7E, 0x97, 0x20, 120), 1.0, Qt::DotLine));
    p.drawLine(QPointF(10, 47.5), QPointF(677, 47.5));
    return img;
}

// A 17 x 17 choice mark: a hollow ring when not chosen, a filled one when chosen.
QImage OffModeMark(bool chosen) {
    // A radial gradient lit from the upper left fills the 15-pixel ring. The outline is darker
    // when chosen.
    QImage img = NewPicture(17, 17);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(6.5, 6), 11);
    g.setColorAt(0.0, Qt::white);
    g.setColorAt(1.0, QColor(0xE6, 0xEE, 0xC8));
    p.setBrush(g);
    p.setPen(QPen(chosen ? kAccentDark : kFrameLine, 1.2));
    p.drawEllipse(QRectF(1, 1, 15, 15));
    // The filled dot is a 9-pixel LED with no halo, centred in the ring.
    if (chosen) {
        Led(p, QRectF(4, 4, 9, 9), kAccentLight, 0.0);
    }
    return img;
}

// The key-capture dialog's background, a gradient and hatching like the name dialog's, with a
// plate for the captured input.
QImage CaptureDialogBackground() {
    QImage img = NewBackground(470, 200);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 200);
    g.setColorAt(0.0, kBackgroundLight);
    g.setColorAt(1.0, kBackground);
    p.fillRect(img.rect(), g);
    Hatching(p, QRectF(0, 0, 470, 200), QColor(255, 255, 255, 22), 9);
    // The plate on which the captured key and device are shown.
    FramedPanel(p, QRectF(24, 44, 422, 92));
    return img;
}

// Variant 1 shows the sphere on the right. Any other value shows the indicator bar instead.
QImage Splash(int variant) {
    QImage img = NewBackground(683, 423);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 683, 423);
    g.setColorAt(0.0, kBackgroundLight);
    g.setColorAt(0.55, kBackground);
    g.setColorAt(1.0, kBackgroundDark);
    p.fillRect(img.rect(), g);
    Hatching(p, QRectF(0, 0, 683, 423), QColor(255, 255, 255, 22), 9);
    p.setPen(QPen(kInk, 2.0));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1, 1, 681, 421));
    Wordmark(p, QRectF(40, 34, 330, 64), kInk, true);
    CentredText(p, QRectF(40, 116, 420, 34), QStringLiteral("Quivra Control Center"), 26, true,
                kAccentDark);
    if (variant == 1) {
        Sphere(p, QPointF(562, 166), 78, true);
    } else {
        // The indicator: a bar with its three LEDs lit.
        RoundedGradient(p, QRectF(440, 104, 220, 92), 18, QColor(0x3C, 0x46, 0x1A),
                        QColor(0x1C, 0x22, 0x08), Qt::black);
        const QColor leds[] = {kLedBlue, kLedRed, kLedIr};
        for (int i = 0; i < 3; ++i) {
            // LEDs at x 470, 534 and 598, 34 pixels each. Glow 0.7 spreads each halo about 24
            // pixels, past the 30-pixel gaps, so the halos merge.
            Led(p, QRectF(470 + i * 64, 133, 34, 34), leds[i], 0.7);
        }
        CentredText(p, QRectF(440, 200, 220, 20), QStringLiteral("RavadOrora"), 13, true, kInk);
    }
    // Plate behind the progress text and bar.
    FramedPanel(p, QRectF(206, 228, 300, 108));
    // The version below the plate is the window's own text, in the interface's language.
    return img;
}

} // namespace

// Builds the full list in a fixed order, and AddDialogPictures appends the dialog pictures at the
// end. Each entry holds only a draw function, so nothing is painted until it is called.
std::vector<PictureDef> AllPictures() {
    std::vector<PictureDef> list;
    list.push_back({"background", MainBackground});
    // The navigation buttons carry their captions: one set per language.
    struct NavDef {
        const char* name;
        Glyph glyph;
        const char* russian;
        const char* english;
    };
    const NavDef navs[] = {{"nav_hotkey", Glyph::Keys, "Кнопки", "Buttons"},
                           {"nav_track", Glyph::Indicator, "Индикатор", "Indicator"},
                           {"nav_sets", Glyph::Params, "Параметры", "Parameters"},
                           {"nav_about", Glyph::Service, "Сервис", "Service"},
                           {"nav_profiles", Glyph::Profiles, "Профили", "Profiles"}};
    // Five tabs, times two languages, times two states: 20 entries.
    for (const NavDef& n : navs) {
        const Glyph glyph = n.glyph;
        // The name gets the language's folder first, for example "en/nav_sets" and
        // "en/nav_sets_active".
        for (const auto& [language, caption] : {std::pair{"ru", n.russian}, {"en", n.english}}) {
            const QString text = QString::fromUtf8(caption);
            const QString name = QString::fromLatin1(language) + '/' + QString::fromLatin1(n.name);
            // Capture by copy keeps glyph and text alive in each draw function after the loop
            // ends.
            list.push_back({name, [=] { return Nav(glyph, text, false); }});
            list.push_back({name + "_active", [=] { return Nav(glyph, text, true); }});
        }
    }
    list.push_back({"lamp_on", Lamp});
    list.push_back({"logo", Logo});
    // Six sizes times the four faces below give 24 entries, named like "button_80x30_hover".
    const QSize sizes[] = {{145, 35}, {80, 30}, {177, 30}, {100, 30}, {130, 30}, {163, 30}};
    const std::pair<Face, const char*> faces[] = {{Face::Normal, "normal"},
                                                  {Face::Hover, "hover"},
                                                  {Face::Down, "down"},
                                                  {Face::Disabled, "disabled"}};
    for (QSize s : sizes) {
        for (auto [face, fname] : faces) {
            const QString name =
                QStringLiteral("button_%1x%2_%3").arg(s.width()).arg(s.height()).arg(fname);
            // The face is copied into a plain local so the lambda captures an ordinary variable.
            const Face f = face;
            list.push_back({name, [=] { return Button(s.width(), s.height(), f); }});
        }
    }
    // The lit faces exist only at 130 x 30, named like "button_130x30_on_down".
    for (auto [face, fname] : faces) {
        const Face f = face;
        list.push_back({QStringLiteral("button_130x30_on_%1").arg(fname),
                        [=] { return Button(130, 30, f, true); }});
    }
    const std::pair<QColor, const char*> thumbs[] = {
        {kLedBlue, "blue"}, {kLedRed, "red"}, {kLedIr, "ir"}};
    for (auto [colour, tname] : thumbs) {
        // The colour is copied into a plain local so the lambda captures an ordinary variable.
        const QColor c = colour;
        list.push_back({QStringLiteral("thumb_%1").arg(tname), [=] { return Thumb(c, false); }});
        list.push_back(
            {QStringLiteral("thumb_%1_focus").arg(tname), [=] { return Thumb(c, true); }});
    }
    list.push_back({"check_off", [] { return CheckBox(false); }});
    list.push_back({"check_on", [] { return CheckBox(true); }});
    list.push_back({"combo_arrow", ComboArrow});
    list.push_back({"frame_leds", [] { return Frame(691, 130); }});
    list.push_back({"frame_values", [] { return Frame(691, 83); }});
    list.push_back({"frame_common", [] { return Frame(436, 90); }});
    list.push_back({"frame_axes", [] { return Frame(436, 106); }});
    list.push_back({"sets_background", SetsBackground});
    list.push_back({"buttons_background", BindingsBackground});
    list.push_back({"buttons_area", BindingsArea});
    list.push_back({"profiles_background", ProfilesBackground});
    list.push_back({"offmode_on", [] { return OffModeMark(true); }});
    list.push_back({"offmode_off", [] { return OffModeMark(false); }});
    list.push_back({"capture_background", CaptureDialogBackground});
    list.push_back({"splash1", [] { return Splash(1); }});
    list.push_back({"splash2", [] { return Splash(2); }});
    // The dialog pictures come last, after everything drawn in this file.
    AddDialogPictures(list);
    return list;
}

} // namespace skin
