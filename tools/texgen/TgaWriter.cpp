#include "TgaWriter.h"

#include <algorithm>
#include <cstring>

namespace texgen {
namespace {

constexpr std::size_t kMaxPacketPixels = 128;

// Appends one pixel in the file's order: blue, green, red (, alpha).
void AppendPixel(std::vector<uint8_t>& out, const uint8_t* pixel, std::size_t bytesPerPixel) {
    out.push_back(pixel[2]);
    out.push_back(pixel[1]);
    out.push_back(pixel[0]);
    if (bytesPerPixel == 4)
        out.push_back(pixel[3]);
}

// Run-length packets for one row: runs of two or more equal pixels become run packets, the
// pixels between them raw packets, each packet at most 128 pixels long.
void AppendRunLengthRow(std::vector<uint8_t>& out, const uint8_t* row, std::size_t width,
                        std::size_t bytesPerPixel) {
    const auto same = [&](std::size_t a, std::size_t b) {
        return std::memcmp(row + a * bytesPerPixel, row + b * bytesPerPixel, bytesPerPixel) == 0;
    };
    std::size_t x = 0;
    while (x < width) {
        std::size_t run = 1;
        while (x + run < width && run < kMaxPacketPixels && same(x, x + run))
            ++run;
        if (run >= 2) {
            out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
            AppendPixel(out, row + x * bytesPerPixel, bytesPerPixel);
            x += run;
            continue;
        }
        std::size_t raw = 1;
        while (x + raw < width && raw < kMaxPacketPixels &&
               !(x + raw + 1 < width && same(x + raw, x + raw + 1))) {
            ++raw;
        }
        out.push_back(static_cast<uint8_t>(raw - 1));
        for (std::size_t i = 0; i < raw; ++i)
            AppendPixel(out, row + (x + i) * bytesPerPixel, bytesPerPixel);
        x += raw;
    }
}

} // namespace

std::vector<uint8_t> EncodeTga(int width, int height, int bytesPerPixel,
                               std::span<const uint8_t> pixels, TgaCompression compression) {
    if (width < 1 || width > 65535 || height < 1 || height > 65535 ||
        (bytesPerPixel != 3 && bytesPerPixel != 4)) {
        return {};
    }
    const std::size_t bpp = static_cast<std::size_t>(bytesPerPixel);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * bpp;
    if (pixels.size() < rowBytes * static_cast<std::size_t>(height))
        return {};

    const bool runLength = compression == TgaCompression::RunLength;
    std::vector<uint8_t> out = {
        0,                                        // no identification field
        0,                                        // no colour map
        static_cast<uint8_t>(runLength ? 10 : 2), // true colour, plain or run-length
        0,
        0,
        0,
        0,
        0, // colour-map fields
        0,
        0,
        0,
        0, // x and y origin
        static_cast<uint8_t>(width & 0xFF),
        static_cast<uint8_t>(width >> 8),
        static_cast<uint8_t>(height & 0xFF),
        static_cast<uint8_t>(height >> 8),
        static_cast<uint8_t>(bpp * 8),          // pixel depth
        static_cast<uint8_t>(bpp == 4 ? 8 : 0), // alpha bits; rows bottom-up
    };
    out.reserve(out.size() + rowBytes * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = pixels.data() + static_cast<std::size_t>(y) * rowBytes;
        if (runLength) {
            AppendRunLengthRow(out, row, static_cast<std::size_t>(width), bpp);
        } else {
            for (std::size_t x = 0; x < rowBytes; x += bpp)
                AppendPixel(out, row + x, bpp);
        }
    }
    return out;
}

} // namespace texgen
