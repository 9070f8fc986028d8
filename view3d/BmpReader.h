#pragma once
// Decoding of uncompressed 24-bit BMP files from bytes already in memory.

#include "view3d/TexturePicture.h"

#include <cstdint>
#include <span>

namespace view3d {

// Decodes the whole file `file` into a 3-byte-per-pixel picture. `fileName` appears only in the
// messages, which carry the caption "BMP Unit":
// - fewer bytes than the 14-byte file header and 40-byte information header:
//   "Error reading bitmap header";
// - the colour table that the information header announces is cut short: "Error reading palette";
// - not "BM", not 24 bits per pixel, compressed, a header of fewer than 40 bytes, pixel data
//   placed inside the headers, or a width or height of 0 or above kMaxTextureSide:
//   "Unsupported bitmap format - <name>";
// - the pixel data (rows padded to 4 bytes; the last row's padding may be missing) cut short:
//   "Error reading bitmap data".
// The pixel data is taken from the offset the file header gives, so files with the larger
// information headers of newer writers decode too; a negative height (rows stored from the top
// down) is turned bottom-up. Reads only inside `file`.
TextureDecodeResult DecodeBmp(std::span<const uint8_t> file, const QString& fileName);

} // namespace view3d
