/*
 * Exchanges red and blue bytes in place or while copying, and reverses row order, so decoded
 * blue-first, top-down pictures reach OpenGL red-first and bottom-up.
 */
#include "view3d/PixelOrder.h"

#include <algorithm>
#include <utility>

namespace view3d {

void SwapRedBlue24(uint8_t* Pixels, std::size_t Count) {
    for (std::size_t i = 0; i < Count; ++i, Pixels += 3)
        std::swap(Pixels[0], Pixels[2]);
}

void CopyPixelRgbOrder(const uint8_t* Source, uint8_t* Target, int BytesPerPixel) {
    Target[0] = Source[2];
    Target[1] = Source[1];
    Target[2] = Source[0];
    if (BytesPerPixel == 4)
        Target[3] = Source[3];
}

void FlipRows(uint8_t* Pixels, std::size_t RowBytes, std::size_t Height) {
    // With Height 5, rows 0 and 4, then 1 and 3, swap and row 2 stays; Height 0 or 1 swaps
    // nothing.
    for (std::size_t top = 0, bottom = Height; top + 1 < bottom; ++top, --bottom) {
        std::swap_ranges(Pixels + top * RowBytes, Pixels + (top + 1) * RowBytes,
                         Pixels + (bottom - 1) * RowBytes);
    }
}

} // namespace view3d
