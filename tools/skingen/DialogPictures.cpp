// The query dialogs' pictures: the yes / no / cancel window's shaped background with its close
// mark, the name dialog's background and edit frame, and the light buttons both use.
#include "Palette.h"
#include "Pictures.h"
#include "Shapes.h"

#include <QLinearGradient>
#include <QPainterPath>

namespace skin {

namespace {

// The colour the yes / no / cancel window leaves out of its shape (the forms' "sky blue").
const QColor kSkyBlue{0xA6, 0xCA, 0xF0};

void DialogFace(QPainter& p, const QRectF& r) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0.0, kBackgroundLight);
    g.setColorAt(1.0, kBackground);
    p.setBrush(g);
    p.setPen(QPen(kInk, 2.0));
    p.drawRoundedRect(r, 14, 14);
}

// Sky blue everywhere outside a rounded plate. The plate's edge is drawn without smoothing, so
// that every pixel is either exactly sky blue (cut out) or part of the window.
QImage QueryBackground() {
    QImage img = NewImage(320, 150, QImage::Format_RGB32);
    img.fill(kSkyBlue);
    QPainter p(&img);
    DialogFace(p, QRectF(1, 1, 317, 147));
    p.setRenderHint(QPainter::Antialiasing);
    Hatching(p, QRectF(8, 8, 304, 134), QColor(255, 255, 255, 26), 9);
    p.setPen(QPen(kFrameLine, 1.0));
    p.drawLine(QPointF(20, 98.5), QPointF(300, 98.5));
    return img;
}

QImage QueryClose() {
    QImage img = NewPicture(26, 24);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    RoundedGradient(p, QRectF(2, 1, 22, 22), 6, kAccentLight, kAccentDark, kAccentDark);
    p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8.5, 7.5), QPointF(17.5, 16.5));
    p.drawLine(QPointF(17.5, 7.5), QPointF(8.5, 16.5));
    return img;
}

QImage CreateFileBackground() {
    QImage img = NewBackground(320, 150);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 150);
    g.setColorAt(0.0, kBackgroundLight);
    g.setColorAt(1.0, kBackground);
    p.fillRect(img.rect(), g);
    Hatching(p, QRectF(0, 0, 320, 150), QColor(255, 255, 255, 22), 9);
    p.setPen(QPen(kFrameLine, 1.0));
    p.drawLine(QPointF(20, 96.5), QPointF(300, 96.5));
    return img;
}

// The white field the name is typed into, with a frame around it.
QImage EditFrame() {
    QImage img = NewPicture(276, 33);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kFrameLine, 1.2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(1, 1, 274, 31), 6, 6);
    return img;
}

// A light button face for black captions; pressed, it is darker and sits a pixel lower.
QImage DialogButton(int w, int h, bool pressed) {
    QImage img = NewPicture(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body = QRectF(0, 0, w, h).adjusted(0.5, pressed ? 1.5 : 0.5, -1, -1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2F, 0x3A, 0x08, pressed ? 20 : 50));
    p.drawRoundedRect(QRectF(1, 2, w - 1, h - 2), 8, 8);
    if (pressed)
        RoundedGradient(p, body, 8, kBackground, kBackgroundLight, kInkSoft);
    else
        RoundedGradient(p, body, 8, QColor(0xFA, 0xFD, 0xE8), kBackgroundLight, kInkSoft);
    return img;
}

} // namespace

QImage DialogButtonFace(int w, int h, bool pressed) {
    return DialogButton(w, h, pressed);
}

void AddDialogPictures(std::vector<PictureDef>& list) {
    list.push_back({"query_background", QueryBackground});
    list.push_back({"query_close", QueryClose});
    list.push_back({"createfile_background", CreateFileBackground});
    list.push_back({"createfile_edit_frame", EditFrame});
    for (int w : {80, 130}) {
        const QString name = QStringLiteral("dialog_button_%1x30").arg(w);
        list.push_back({name, [w] { return DialogButton(w, 30, false); }});
        list.push_back(
            {name + QStringLiteral("_pressed"), [w] { return DialogButton(w, 30, true); }});
    }
}

} // namespace skin
