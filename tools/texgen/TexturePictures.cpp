#include "TexturePictures.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace texgen {
namespace {

constexpr int kSphereSide = 256;
constexpr int kMarkerSide = 64;

QImage Transparent(int side) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

QFont BoldFont(int pixelSize) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(true);
    return font;
}

// An arrow pointing up, centred in a marker, with a letter on its shaft.
QImage DrawArrowMarker(const QColor& colour, const QString& letter) {
    QImage image = Transparent(kMarkerSide);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(32, 4);
    arrow.lineTo(58, 30);
    arrow.lineTo(44, 30);
    arrow.lineTo(44, 60);
    arrow.lineTo(20, 60);
    arrow.lineTo(20, 30);
    arrow.lineTo(6, 30);
    arrow.closeSubpath();
    painter.setPen(QPen(QColor(20, 20, 20), 2));
    painter.setBrush(colour);
    painter.drawPath(arrow);
    painter.setPen(QColor(20, 20, 20));
    painter.setFont(BoldFont(20));
    painter.drawText(QRect(20, 30, 24, 30), Qt::AlignCenter, letter);
    return image;
}

} // namespace

QImage DrawSphere() {
    QImage image(kSphereSide, kSphereSide, QImage::Format_RGB32);
    image.fill(QColor(16, 40, 96));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double step = kSphereSide / 12.0; // 30 degrees of longitude
    // Latitude bands alternate in shade; the texture's rows run from pole to pole (180 degrees),
    // so a band of 30 degrees is a sixth of the height.
    for (int band = 0; band < 6; band += 2) {
        painter.fillRect(QRectF(0, band * kSphereSide / 6.0, kSphereSide, kSphereSide / 6.0),
                         QColor(24, 56, 120));
    }
    painter.setPen(QPen(QColor(200, 220, 255), 1.5));
    for (int i = 0; i <= 12; ++i)
        painter.drawLine(QPointF(i * step, 0), QPointF(i * step, kSphereSide));
    for (int i = 0; i <= 6; ++i) {
        const double y = i * kSphereSide / 6.0;
        painter.drawLine(QPointF(0, y), QPointF(kSphereSide, y));
    }
    painter.setPen(QPen(QColor(255, 210, 60), 3)); // the equator
    painter.drawLine(QPointF(0, kSphereSide / 2.0), QPointF(kSphereSide, kSphereSide / 2.0));

    // Labelled meridians every 90 degrees, each with a mark of its own colour.
    const QColor marks[] = {QColor(255, 80, 60), QColor(80, 220, 90), QColor(255, 255, 255),
                            QColor(60, 200, 255)};
    painter.setFont(BoldFont(14));
    for (int i = 0; i < 4; ++i) {
        const double x = i * 3 * step + step * 1.5;
        painter.setPen(Qt::NoPen);
        painter.setBrush(marks[i]);
        painter.drawEllipse(QPointF(x, kSphereSide / 2.0), 9, 9);
        painter.drawRect(QRectF(x - 4, kSphereSide / 6.0 + 6, 8, 18));
        painter.setPen(marks[i]);
        painter.drawText(QRectF(x - step * 1.5, kSphereSide * 2 / 3.0 + 4, step * 3, 20),
                         Qt::AlignCenter, QString::number(i * 90));
    }
    return image;
}

QImage DrawCentreMarker() {
    QImage image = Transparent(kMarkerSide);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(kMarkerSide / 2.0, kMarkerSide / 2.0);
    painter.setPen(QPen(QColor(255, 230, 0), 4));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, 24, 24);
    painter.drawLine(QPointF(2, centre.y()), QPointF(18, centre.y()));
    painter.drawLine(QPointF(46, centre.y()), QPointF(62, centre.y()));
    painter.drawLine(QPointF(centre.x(), 2), QPointF(centre.x(), 18));
    painter.drawLine(QPointF(centre.x(), 46), QPointF(centre.x(), 62));
    // The middle without antialiasing, so its texels are exactly kCentreColour.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kCentreColour);
    painter.drawEllipse(centre, 10, 10);
    return image;
}

QImage DrawYawMarker() {
    return DrawArrowMarker(QColor(255, 170, 0), QStringLiteral("Y"));
}

QImage DrawPitchMarker() {
    return DrawArrowMarker(QColor(0, 210, 120), QStringLiteral("P"));
}

} // namespace texgen
