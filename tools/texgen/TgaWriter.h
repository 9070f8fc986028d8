#pragma once
// Writes true-colour TGA files, uncompressed (image type 2) or run-length encoded (type 10).
// The texture generator writes the program's textures with it; the tests build files with it.

#include <cstdint>
#include <span>
#include <vector>

namespace texgen {

enum class TgaCompression { None, RunLength };

// The bytes of a TGA file holding `pixels`: `width` x `height` pixels of `bytesPerPixel` (3 or 4)
// bytes, red first (then green, blue, alpha), rows from the bottom up, tightly packed; that is
// the order the texture loader hands to OpenGL, so a decoded file equals what was written. The
// file stores rows bottom-up (image descriptor 0, or 8 alpha bits with 4 bytes per pixel) and
// no identification field. Run-length packets never cross the end of a row. An empty result for
// a size outside 1..65535, a depth other than 3 or 4, or too few pixels.
std::vector<uint8_t> EncodeTga(int width, int height, int bytesPerPixel,
                               std::span<const uint8_t> pixels, TgaCompression compression);

} // namespace texgen
