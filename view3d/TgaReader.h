#pragma once
// Decoding of TGA files: uncompressed (image type 2) and run-length-encoded (type 10) true-colour
// pictures of 24 or 32 bits, from bytes already in memory.

#include "view3d/TexturePicture.h"

#include <cstdint>
#include <span>

namespace view3d {

inline constexpr std::size_t kTgaHeaderSize = 18;

// Decodes the whole file `file` (header first). `fileName` appears only in the messages, which
// carry the caption "TGA File Error":
// - image type other than 2 or 10: "... Only 24 and 32bit TGA supported.";
// - a colour-map type other than 0: "... Colormapped TGA files not supported.";
// - a pixel depth other than 24 or 32: "... Only 24 and 32 bit TGA files supported.";
// - a width or height of 0 or above kMaxTextureSide: "... Width and height must be from 1 to
//   8192 pixels.";
// - fewer than 18 bytes, pixel data cut short, or run-length packets that run past the last
//   pixel of the picture or past the end of the data: "Couldn't read file \"<name>\".".
// The identification field (its length in byte 0) is skipped, and a picture stored from the top
// down (bit 5 of byte 17) is turned bottom-up, so files of other tools decode as they look.
// Bytes after the pixel data (a TGA 2.0 footer, say) are ignored. Reads only inside `file`.
TextureDecodeResult DecodeTga(std::span<const uint8_t> file, const QString& fileName);

} // namespace view3d
