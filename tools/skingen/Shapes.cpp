/*
 * Holds the shared image factories and painting helpers used to draw every picture. A scale set
 * once through SetDrawingScale multiplies the pixel size of each new image. The image's device
 * pixel ratio is then set so that callers keep drawing in unscaled coordinates. The helpers add a
 * rounded gradient plate, a framed panel with shadow, diagonal hatching, centred text, a ringed
 * mark, a wordmark, five navigation glyphs and a lit LED. Most helpers save and restore the
 * painter. RoundedGradient and CentredText do not: they leave their pen, brush or font set for
 * whatever is drawn next.
 */
#include "Shapes.h"

#include "Palette.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

namespace skin {

namespace {
// Shared by every factory below. It starts at 1, and SetDrawingScale replaces it without any
// check, so it only affects images created after the call.
int drawingScale = 1;
} // namespace

void SetDrawingScale(int scale) {
    drawingScale = scale;
}

QImage NewImage(int width, int height, QImage::Format format) {
    // The physical size is the logical size times the scale: a 763 x 559 background at scale 2
    // becomes 1526 x 1118 pixels. The pixels are left unfilled here, so callers must fill them.
    QImage image(width * drawingScale, height * drawingScale, format);
    // With this ratio a QPainter on the image works in logical units, so every drawing routine
    // uses the same coordinates at any scale.
    image.setDevicePixelRatio(drawingScale);
    return image;
}

QImage NewPicture(int width, int height) {
    // Transparent start for pictures that are laid over a window, so only what is painted shows.
    QImage image = NewImage(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage NewBackground(int width, int height) {
    QImage image = NewImage(width, height, QImage::Format_ARGB32_Premultiplied);
    // Opaque start in the window colour, for pictures that fill a whole window or page.
    image.fill(kBackground);
    return image;
}

void RoundedGradient(QPainter& p, const QRectF& r, qreal radius, const QColor& top,
                     const QColor& bottom, const QColor& outline) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0.0, top);
    g.setColorAt(1.0, bottom);
    p.setPen(QPen(outline, 1.0));
    p.setBrush(g);
    // The half-pixel inset puts the 1-pixel outline on pixel centres inside r, so it stays crisp
    // and is not clipped at the image edge. The gradient still spans r's full height. Pen and
    // brush stay set after the call.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

void FramedPanel(QPainter& p, const QRectF& r) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Soft shadow below and to the right.
    for (int i = 3; i >= 1; --i) {
        QColor shade = kInk;
        shade.setAlpha(14 * (4 - i));
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        // Each layer is moved i pixels right and i + 1 down, then trimmed by 1 on the right and
        // bottom so it stays near the r it was offset from.
        p.drawRoundedRect(r.adjusted(i, i + 1, i, i + 1).adjusted(0, 0, -1, -1), 9, 9);
    }
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0.0, QColor(0xF2, 0xF8, 0xD2));
    g.setColorAt(1.0, QColor(0xDE, 0xEE, 0x92));
    p.setBrush(g);
    p.setPen(QPen(kFrameLine, 1.2));
    // Inset 1 at the top and left but 3 at the right and bottom, leaving room inside r for the
    // shadow layers drawn above.
    p.drawRoundedRect(r.adjusted(1, 1, -3, -3), 8, 8);
    // A thin inner highlight.
    p.setPen(QPen(QColor(255, 255, 255, 150), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(2.5, 2.5, -4.5, -4.5), 6.5, 6.5);
    p.restore();
}

void Hatching(QPainter& p, const QRectF& r, const QColor& colour, int step) {
    p.save();
    p.setClipRect(r);
    p.setPen(QPen(colour, 1.0));
    // Lines start along the top edge and run 45 degrees down-left. Starting points reach width +
    // height so the bottom-right corner is covered too. A 320 x 150 area with step 9 gets 53 lines
    // (d = 0 to 468), and the clip cuts the overshoot.
    const int span = int(r.width() + r.height());
    for (int d = 0; d < span; d += step) {
        p.drawLine(QPointF(r.left() + d, r.top()), QPointF(r.left() + d - r.height(), r.bottom()));
    }
    p.restore();
}

void CentredText(QPainter& p, const QRectF& r, const QString& text, int pixelSize, bool bold,
                 const QColor& colour) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    p.setFont(f);
    // The pen is left set to colour after drawing.
    p.setPen(colour);
    p.drawText(r, Qt::AlignCenter, text);
}

void MakerMark(QPainter& p, QPointF origin, qreal size, const QColor& colour) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Everything is placed around the centre of the size x size square that starts at origin.
    const QPointF c = origin + QPointF(size / 2, size / 2);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawEllipse(c, size * 0.12, size * 0.12);
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
        // Ring radii are 0.22, 0.35 and 0.48 of size. With the 0.075 * size pen the outer ring
        // reaches just past half the square. At size 44 the radii are about 9.7, 15.4 and 21.1
        // with a 3.3 pen.
        const qreal rad = size * (0.22 + 0.13 * i);
        QPen pen(colour, size * 0.075, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        const QRectF box(c.x() - rad, c.y() - rad, 2 * rad, 2 * rad);
        // Angles are in sixteenths of a degree. Each ring is a long arc and a short one: the
        // innermost runs 30 to 250 and 250 to 310 degrees, and the outer rings start later and get
        // shorter, leaving gaps.
        p.drawArc(box, (30 + 25 * i) * 16, (220 - 30 * i) * 16);
        p.drawArc(box, (250 + 25 * i) * 16, (60 - 10 * i) * 16);
    }
    p.restore();
}

void Wordmark(QPainter& p, const QRectF& r, const QColor& colour, bool withTagline) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The mark is a square as tall as r, and the text starts 1.1 mark-widths to its right.
    const qreal markSize = r.height();
    MakerMark(p, r.topLeft(), markSize, colour);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, r.height() * 0.06);
    // With a tagline the name takes 0.62 of the height and sits in the top 70%. In a 36-pixel-high
    // box that is int(22.32) = 22 pixels.
    f.setPixelSize(int(r.height() * (withTagline ? 0.62 : 0.8)));
    p.setFont(f);
    p.setPen(colour);
    const QRectF textBox(r.left() + markSize * 1.1, r.top(), r.width() - markSize * 1.1,
                         withTagline ? r.height() * 0.7 : r.height());
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("QUIVRA"));
    if (withTagline) {
        QFont t(QStringLiteral("DejaVu Sans"));
        t.setPixelSize(int(r.height() * 0.24));
        t.setLetterSpacing(QFont::AbsoluteSpacing, r.height() * 0.035);
        p.setFont(t);
        // The tagline sits in the lower 32%, starting at 68% of the height, indented 2 pixels from
        // the name.
        const QRectF tagBox(textBox.left() + 2, r.top() + r.height() * 0.68, textBox.width(),
                            r.height() * 0.32);
        p.drawText(tagBox, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("TRACKING SYSTEMS"));
    }
    p.restore();
}

namespace {

void KeysGlyph(QPainter& p, const QRectF& s, const QColor& c) {
    // Key size from the square's width: a 17-wide square gives 5. The second row shifts half a key
    // to the right.
    const qreal k = s.width() / 3.4;
    p.setPen(QPen(c, 1.6));
    p.setBrush(Qt::NoBrush);
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 3; ++col) {
            // The top-right key is left out of the outline pass so it can be drawn filled below.
            if (row == 0 && col == 2) {
                continue;
            }
            const QRectF key(s.left() + col * (k + 2) + row * k * 0.5, s.top() + 3 + row * (k + 3),
                             k, k);
            p.drawRoundedRect(key, 2, 2);
        }
    }
    p.setBrush(c);
    p.drawRoundedRect(QRectF(s.left() + 2 * (k + 2), s.top() + 3, k, k), 2, 2);
}

void IndicatorGlyph(QPainter& p, const QRectF& s, const QColor&) {
    // The colour argument is ignored: the three LEDs always use their own colours.
    const qreal d = s.width() / 3.6;
    const QColor leds[] = {kLedBlue, kLedRed, kLedIr};
    for (int i = 0; i < 3; ++i) {
        Led(p, QRectF(s.left() + i * (d + 2.5), s.center().y() - d / 2, d, d), leds[i], 0.0);
    }
}

void ParamsGlyph(QPainter& p, const QRectF& s, const QColor& c) {
    p.setPen(QPen(c, 1.8, Qt::SolidLine, Qt::RoundCap));
    const qreal knobs[] = {0.3, 0.7, 0.45};
    for (int i = 0; i < 3; ++i) {
        // Sliders sit at 22%, 50% and 78% of the height. Each knob's brush is set inside the loop,
        // and the pen from above draws both line and knob outline.
        const qreal y = s.top() + s.height() * (0.22 + 0.28 * i);
        p.drawLine(QPointF(s.left() + 1, y), QPointF(s.right() - 1, y));
        p.setBrush(c);
        p.drawEllipse(QPointF(s.left() + s.width() * knobs[i], y), 2.8, 2.8);
    }
}

void ServiceGlyph(QPainter& p, const QRectF& s, const QColor& c) {
    p.setPen(QPen(c, 1.8));
    p.setBrush(Qt::NoBrush);
    const QPointF m = s.center();
    const qreal r = s.width() * 0.3;
    p.drawEllipse(m, r, r);
    // Eight 3.5-pixel spokes, 45 degrees apart, are made by rotating one spoke about the centre.
    for (int i = 0; i < 8; ++i) {
        QTransform t;
        t.translate(m.x(), m.y());
        t.rotate(45.0 * i);
        p.drawLine(t.map(QPointF(r, 0)), t.map(QPointF(r + 3.5, 0)));
    }
    p.setBrush(c);
    p.drawEllipse(m, r * 0.35, r * 0.35);
}

void ProfilesGlyph(QPainter& p, const QRectF& s, const QColor& c) {
    p.setPen(QPen(c, 1.6));
    p.setBrush(Qt::NoBrush);
    QPainterPath folder;
    folder.moveTo(s.left() + 1, s.top() + 5);
    folder.lineTo(s.left() + s.width() * 0.4, s.top() + 5);
    folder.lineTo(s.left() + s.width() * 0.5, s.top() + 8);
    folder.lineTo(s.right() - 1, s.top() + 8);
    folder.lineTo(s.right() - 1, s.bottom() - 3);
    folder.lineTo(s.left() + 1, s.bottom() - 3);
    folder.closeSubpath();
    p.drawPath(folder);
    p.drawLine(QPointF(s.left() + 1, s.top() + 11), QPointF(s.right() - 1, s.top() + 11));
}

} // namespace

void DrawGlyph(QPainter& p, Glyph glyph, const QRectF& square, const QColor& colour) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Every Glyph value has a case. A value outside them draws nothing, and save / restore keeps
    // the glyph routines' pens and brushes from leaking out.
    switch (glyph) {
    case Glyph::Keys:
        KeysGlyph(p, square, colour);
        break;
    case Glyph::Indicator:
        IndicatorGlyph(p, square, colour);
        break;
    case Glyph::Params:
        ParamsGlyph(p, square, colour);
        break;
    case Glyph::Service:
        ServiceGlyph(p, square, colour);
        break;
    case Glyph::Profiles:
        ProfilesGlyph(p, square, colour);
        break;
    }
    p.restore();
}

void Led(QPainter& p, const QRectF& r, const QColor& colour, qreal glow) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // A glow of zero or less skips the halo. Otherwise the halo reaches r.width() * glow beyond
    // the LED on each side: the 13-pixel lamp with glow 0.12 gets 1.56 pixels.
    if (glow > 0) {
        // The radius is (0.5 + glow) widths, matching the enlarged ellipse below, so the colour
        // fades from alpha 150 to 0 exactly at its rim.
        QRadialGradient halo(r.center(), r.width() * (0.5 + glow));
        QColor inner = colour;
        inner.setAlpha(150);
        QColor outer = colour;
        outer.setAlpha(0);
        halo.setColorAt(0.3, inner);
        halo.setColorAt(1.0, outer);
        p.setPen(Qt::NoPen);
        p.setBrush(halo);
        const qreal g = r.width() * glow;
        p.drawEllipse(r.adjusted(-g, -g, g, g));
    }
    // The centre of the body gradient is moved 18% up and left so the light seems to come from the
    // top left. The darker rim ends at 0.7 widths.
    QRadialGradient body(r.center() - QPointF(r.width() * 0.18, r.height() * 0.18),
                         r.width() * 0.7);
    body.setColorAt(0.0, colour.lighter(170));
    body.setColorAt(0.55, colour);
    body.setColorAt(1.0, colour.darker(170));
    p.setBrush(body);
    p.setPen(QPen(colour.darker(230), 1.0));
    p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
    // Specular spot.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 170));
    // A small white highlight in the upper left, sized as a fraction of r so it scales with any
    // LED.
    p.drawEllipse(QRectF(r.left() + r.width() * 0.24, r.top() + r.height() * 0.18, r.width() * 0.28,
                         r.height() * 0.2));
    p.restore();
}

} // namespace skin
