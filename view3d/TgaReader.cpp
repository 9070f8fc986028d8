#include "view3d/TgaReader.h"

#include "view3d/PixelOrder.h"

namespace view3d {
namespace {

// Header fields (offsets into the 18 header bytes).
constexpr std::size_t kIdLength = 0;
constexpr std::size_t kColourMapType = 1;
constexpr std::size_t kImageType = 2;
constexpr std::size_t kTgaWidth = 12;  // 16 bits, low byte first
constexpr std::size_t kTgaHeight = 14; // 16 bits, low byte first
constexpr std::size_t kPixelDepth = 16;
constexpr std::size_t kDescriptor = 17;
constexpr uint8_t kTopDownBit = 0x20;

constexpr uint8_t kTypeUncompressed = 2;
constexpr uint8_t kTypeRunLength = 10;

const QString kTgaCaption = QStringLiteral("TGA File Error");

QString Quoted(const QString& fileName) {
    return QStringLiteral("\"") + fileName + QStringLiteral("\"");
}

TextureDecodeResult Refused(const QString& fileName, const char* reason) {
    return TextureDecodeResult::Failed(QStringLiteral("Couldn't load ") + Quoted(fileName) +
                                           QStringLiteral(". ") + QLatin1String(reason),
                                       kTgaCaption);
}

TextureDecodeResult Unreadable(const QString& fileName) {
    return TextureDecodeResult::Failed(QStringLiteral("Couldn't read file ") + Quoted(fileName) +
                                           QStringLiteral("."),
                                       kTgaCaption);
}

// Expands run-length packets from `data` into `out` (pixelCount pixels of bytesPerPixel bytes),
// changing each pixel to red-first order. False when a packet needs bytes beyond the data or
// would write pixels beyond the picture.
bool ExpandRunLength(std::span<const uint8_t> data, std::size_t pixelCount, int bytesPerPixel,
                     uint8_t* out) {
    const std::size_t bpp = static_cast<std::size_t>(bytesPerPixel);
    std::size_t in = 0;
    std::size_t done = 0;
    while (done < pixelCount) {
        if (in >= data.size())
            return false;
        const uint8_t header = data[in++];
        const std::size_t count = (header & 0x7Fu) + 1u;
        if (count > pixelCount - done)
            return false;
        if (header & 0x80u) { // run packet: one pixel, repeated
            if (data.size() - in < bpp)
                return false;
            for (std::size_t i = 0; i < count; ++i, ++done)
                CopyPixelRgbOrder(&data[in], out + done * bpp, bytesPerPixel);
            in += bpp;
        } else { // raw packet: count pixels follow
            if ((data.size() - in) / bpp < count)
                return false;
            for (std::size_t i = 0; i < count; ++i, ++done, in += bpp)
                CopyPixelRgbOrder(&data[in], out + done * bpp, bytesPerPixel);
        }
    }
    return true;
}

} // namespace

TextureDecodeResult DecodeTga(std::span<const uint8_t> file, const QString& fileName) {
    if (file.size() < kTgaHeaderSize)
        return Unreadable(fileName);
    const uint8_t imageType = file[kImageType];
    if (imageType != kTypeUncompressed && imageType != kTypeRunLength)
        return Refused(fileName, "Only 24 and 32bit TGA supported.");
    if (file[kColourMapType] != 0)
        return Refused(fileName, "Colormapped TGA files not supported.");
    const int width = file[kTgaWidth] + 256 * file[kTgaWidth + 1];
    const int height = file[kTgaHeight] + 256 * file[kTgaHeight + 1];
    const int depth = file[kPixelDepth];
    // Only 24 and 32 bits have a pixel layout the upload understands; anything else (16 bits,
    // or an odd depth such as 40) is refused rather than misread.
    if (depth != 24 && depth != 32)
        return Refused(fileName, "Only 24 and 32 bit TGA files supported.");
    if (width < 1 || height < 1 || width > kMaxTextureSide || height > kMaxTextureSide)
        return Refused(fileName, "Width and height must be from 1 to 8192 pixels.");

    const int bytesPerPixel = depth / 8;
    const std::size_t pixelCount = static_cast<std::size_t>(width) * height;
    const std::size_t imageSize = pixelCount * bytesPerPixel;
    const std::size_t dataStart = kTgaHeaderSize + file[kIdLength];
    if (dataStart > file.size())
        return Unreadable(fileName);
    const std::span<const uint8_t> data = file.subspan(dataStart);

    TextureDecodeResult result;
    TexturePicture& picture = result.Picture;
    picture.Width = width;
    picture.Height = height;
    picture.BytesPerPixel = bytesPerPixel;
    if (imageType == kTypeUncompressed) {
        if (data.size() < imageSize)
            return Unreadable(fileName);
        picture.Pixels.resize(imageSize);
        for (std::size_t i = 0; i < imageSize; i += bytesPerPixel)
            CopyPixelRgbOrder(&data[i], &picture.Pixels[i], bytesPerPixel);
    } else {
        // Each packet gives at most 128 pixels from at least 1 + bytesPerPixel bytes: data too
        // short for that is refused before the picture's memory is taken.
        const std::size_t fewestPackets = (pixelCount + 127) / 128;
        if (data.size() / (1u + bytesPerPixel) < fewestPackets)
            return Unreadable(fileName);
        picture.Pixels.resize(imageSize);
        if (!ExpandRunLength(data, pixelCount, bytesPerPixel, picture.Pixels.data()))
            return Unreadable(fileName);
    }
    if (file[kDescriptor] & kTopDownBit) {
        FlipRows(picture.Pixels.data(), static_cast<std::size_t>(width) * bytesPerPixel,
                 static_cast<std::size_t>(height));
    }
    return result;
}

} // namespace view3d
