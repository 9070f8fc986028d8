/*
 * Decodes an uncompressed 24-bit BMP held in memory. Little-endian fields at fixed offsets in the
 * two headers are checked for bounds and support. Each padded row is then copied pixel by pixel
 * through CopyPixelRgbOrder, and top-down files go through FlipRows.
 */
#include "view3d/BmpReader.h"

#include "view3d/PixelOrder.h"

#include <cstdlib>

namespace view3d {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kHeadersSize = kFileHeaderSize + kInfoHeaderSize;

// Offsets into the file: file header, then information header.
constexpr std::size_t kPixelOffset = 10; // 32 bits: where the pixel rows start
constexpr std::size_t kInfoSize = 14;    // 32 bits: size of the information header
constexpr std::size_t kBmpWidth = 18;    // signed 32 bits
constexpr std::size_t kBmpHeight = 22;   // signed 32 bits; negative: rows from the top down
constexpr std::size_t kBitCount = 28;    // 16 bits
constexpr std::size_t kCompression = 30; // 32 bits; 0 = uncompressed
constexpr std::size_t kColoursUsed = 46; // 32 bits: entries of 4 bytes in the colour table

const QString kBmpCaption = QStringLiteral("BMP Unit");

// The caller has already checked that at + 3 lies inside bytes: every offset read here ends below
// kHeadersSize (46 + 3 < 54).
uint32_t ReadBmp32(std::span<const uint8_t> bytes, std::size_t at) {
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
}

uint16_t ReadBmp16(std::span<const uint8_t> bytes, std::size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

} // namespace

TextureDecodeResult DecodeBmp(std::span<const uint8_t> file, const QString& fileName) {
    if (file.size() < kHeadersSize)
        return TextureDecodeResult::Failed(QStringLiteral("Error reading bitmap header"),
                                           kBmpCaption);
    // 64 bits keep a huge colour count from wrapping: 0xFFFFFFFF entries give 54 + 17179869180,
    // beyond any file size.
    const uint64_t paletteEnd = kHeadersSize + uint64_t{ReadBmp32(file, kColoursUsed)} * 4;
    if (paletteEnd > file.size())
        return TextureDecodeResult::Failed(QStringLiteral("Error reading palette"), kBmpCaption);

    const int32_t width = static_cast<int32_t>(ReadBmp32(file, kBmpWidth));
    const int32_t storedHeight = static_cast<int32_t>(ReadBmp32(file, kBmpHeight));
    const uint32_t pixelOffset = ReadBmp32(file, kPixelOffset);
    // The side limits keep rowBytes, stride and dataBytes small, and storedHeight != 0 keeps
    // height - 1 from wrapping.
    const bool supported =
        file[0] == 'B' && file[1] == 'M' && ReadBmp32(file, kInfoSize) >= kInfoHeaderSize &&
        ReadBmp16(file, kBitCount) == 24 && ReadBmp32(file, kCompression) == 0 &&
        pixelOffset >= kHeadersSize && width >= 1 && width <= kMaxTextureSide &&
        storedHeight != 0 && storedHeight >= -kMaxTextureSide && storedHeight <= kMaxTextureSide;
    if (!supported) {
        return TextureDecodeResult::Failed(
            QStringLiteral("Unsupported bitmap format - ") + fileName, kBmpCaption);
    }

    const std::size_t height = static_cast<std::size_t>(std::abs(storedHeight));
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    // Rounds up to a multiple of 4: width 5 gives rowBytes 15 and stride 16.
    const std::size_t stride = (rowBytes + 3) & ~std::size_t{3};
    // Every row is padded to 4 bytes; the last row's padding may be missing.
    const std::size_t dataBytes = (height - 1) * stride + rowBytes;
    // The first test keeps the subtraction from wrapping when the offset lies past the file's end.
    if (pixelOffset > file.size() || file.size() - pixelOffset < dataBytes)
        return TextureDecodeResult::Failed(QStringLiteral("Error reading bitmap data"),
                                           kBmpCaption);

    TextureDecodeResult result;
    TexturePicture& picture = result.Picture;
    picture.Width = width;
    picture.Height = static_cast<int>(height);
    picture.BytesPerPixel = 3;
    // Picture rows are packed, so each row's padding bytes are dropped in the copy.
    picture.Pixels.resize(rowBytes * height);
    for (std::size_t row = 0; row < height; ++row) {
        const uint8_t* source = file.data() + pixelOffset + row * stride;
        uint8_t* target = picture.Pixels.data() + row * rowBytes;
        for (std::size_t x = 0; x < rowBytes; x += 3)
            CopyPixelRgbOrder(source + x, target + x, 3);
    }
    // Rows were copied in file order. A negative height stores the top row first, so the flip
    // turns the picture bottom-up.
    if (storedHeight < 0)
        FlipRows(picture.Pixels.data(), rowBytes, height);
    return result;
}

} // namespace view3d
