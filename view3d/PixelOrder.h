#pragma once
// Byte-order helpers: files keep a pixel as blue, green, red (and alpha); OpenGL wants red first.

#include <cstddef>
#include <cstdint>

namespace view3d {

// Exchanges the first and third byte of each of `Count` 3-byte pixels at `Pixels`, in place.
void SwapRedBlue24(uint8_t* Pixels, std::size_t Count);

// Copies one pixel of `BytesPerPixel` (3 or 4) bytes from `Source` to `Target`, exchanging its
// first and third byte. The two must not overlap.
void CopyPixelRgbOrder(const uint8_t* Source, uint8_t* Target, int BytesPerPixel);

// Reverses the order of the `Height` rows of `RowBytes` bytes each at `Pixels`, in place: turns a
// picture stored from the top down into OpenGL's bottom-up order.
void FlipRows(uint8_t* Pixels, std::size_t RowBytes, std::size_t Height);

} // namespace view3d
