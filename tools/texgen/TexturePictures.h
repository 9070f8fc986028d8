#pragma once
// The four pictures of the orientation view, drawn with QPainter.

#include <QColor>
#include <QImage>

namespace texgen {

// The colour of the centre marker's middle: saturated magenta, a colour the sphere never uses,
// so a pixel in the middle of the view tells the marker from the sphere behind it.
inline const QColor kCentreColour(255, 0, 255);

// The sphere: 256 x 256, opaque. A latitude/longitude grid every 30 degrees on deep blue,
// labelled meridians and coloured marks, so turning it is easy to see.
QImage DrawSphere();
// The centre marker: 64 x 64, transparent around a ring and crosshair; a disc of kCentreColour
// of radius 10 around the middle.
QImage DrawCentreMarker();
// The yaw marker: 64 x 64, transparent around an arrow with the letter Y.
QImage DrawYawMarker();
// The pitch marker: 64 x 64, transparent around an arrow with the letter P.
QImage DrawPitchMarker();

} // namespace texgen
