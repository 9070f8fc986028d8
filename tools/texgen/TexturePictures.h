#pragma once
// The four pictures of the orientation view, drawn with integer arithmetic only: every shape is
// tested exactly at 4 x 4 points per pixel, and a pixel is the rounded average of its points.
// No floating point, no font and no rasteriser of a library take part, so every compiler, build
// type and release draws the same bytes (the committed files in data/Textures).

#include <cstdint>
#include <vector>

namespace texgen {

// A square picture: rows top-down, red, green, blue, alpha per pixel.
struct Picture {
    int side = 0;
    std::vector<uint8_t> rgba;
};

// The colour of the centre marker's middle: saturated magenta, a colour the sphere never uses,
// so a pixel in the middle of the view tells the marker from the sphere behind it.
inline constexpr uint8_t kCentreColour[3] = {255, 0, 255};

// The sphere: 256 x 256, opaque. A latitude/longitude grid every 30 degrees on deep blue,
// labelled meridians and coloured marks, so turning it is easy to see.
Picture DrawSphere();
// The centre marker: 64 x 64, transparent around a ring and crosshair; a disc of kCentreColour
// of radius 10 around the middle.
Picture DrawCentreMarker();
// The yaw marker: 64 x 64, transparent around an arrow with the letter Y.
Picture DrawYawMarker();
// The pitch marker: 64 x 64, transparent around an arrow with the letter P.
Picture DrawPitchMarker();

} // namespace texgen
