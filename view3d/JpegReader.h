#pragma once
// Decoding of JPEG files through libjpeg, from bytes already in memory.

#include "view3d/TexturePicture.h"

#include <cstdint>
#include <span>

namespace view3d {

// Decodes the whole file `file` into a 4-byte-per-pixel picture (alpha 255), rows bottom-up.
// Any failure of libjpeg (not a JPEG, a colour space it cannot turn into RGB, data it cannot
// decode), and a width or height above kMaxTextureSide, gives "Couldn't load JPG - \"<name>\""
// with the caption "BMP Unit". libjpeg's errors never end the program, and its warnings (such
// as data ending early, where it fills the rest with grey) are not printed.
TextureDecodeResult DecodeJpeg(std::span<const uint8_t> file, const QString& fileName);

} // namespace view3d
