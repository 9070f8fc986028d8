// The JPEG reader on files that Qt's own JPEG writer makes: colours, row order and alpha, grey
// pictures, and failures that must end in the reader's message instead of ending the program.
#include "view3d/JpegReader.h"
#include "TextureBytes.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>

namespace view3d::test {
namespace {

const QString kJpegName = QStringLiteral("photo.jpg");

Bytes JpegOf(const QImage& image) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "JPG", 100));
    return FromQByteArray(data);
}

// 16 x 16: the top half red, the bottom half blue.
Bytes RedOverBlue() {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            image.setPixelColor(x, y, QColor(255, 0, 0));
    return JpegOf(image);
}

void ExpectNear(const uint8_t* pixel, int r, int g, int b) {
    EXPECT_NEAR(pixel[0], r, 12);
    EXPECT_NEAR(pixel[1], g, 12);
    EXPECT_NEAR(pixel[2], b, 12);
    EXPECT_EQ(pixel[3], 255);
}

TEST(JpegReader, DecodesToOpaqueRgbaRowsBottomUp) {
    const Bytes file = RedOverBlue();
    const TextureDecodeResult result = DecodeJpeg(Span(file), kJpegName);
    ASSERT_TRUE(result.Ok());
    const TexturePicture& picture = result.Picture;
    EXPECT_EQ(picture.Width, 16);
    EXPECT_EQ(picture.Height, 16);
    EXPECT_EQ(picture.BytesPerPixel, 4);
    ASSERT_EQ(picture.Pixels.size(), 16u * 16u * 4u);
    // First row in the buffer is the picture's bottom: blue. The last is its top: red.
    const auto at = [&](std::size_t x, std::size_t y) { return &picture.Pixels[(y * 16 + x) * 4]; };
    ExpectNear(at(0, 0), 0, 0, 255);
    ExpectNear(at(15, 0), 0, 0, 255);
    ExpectNear(at(0, 15), 255, 0, 0);
    ExpectNear(at(15, 15), 255, 0, 0);
}

TEST(JpegReader, GreyPicturesBecomeRgb) {
    QImage grey(8, 8, QImage::Format_Grayscale8);
    grey.fill(QColor(90, 90, 90));
    const Bytes file = JpegOf(grey);
    const TextureDecodeResult result = DecodeJpeg(Span(file), kJpegName);
    ASSERT_TRUE(result.Ok());
    ExpectNear(&result.Picture.Pixels[0], 90, 90, 90);
    EXPECT_EQ(result.Picture.Pixels[0], result.Picture.Pixels[2]);
}

// The height field of the first start-of-frame segment set to `height`.
Bytes WithFrameHeight(Bytes file, uint16_t height) {
    for (std::size_t i = 0; i + 8 < file.size(); ++i) {
        if (file[i] == 0xFF && file[i + 1] == 0xC0) {
            file[i + 5] = static_cast<uint8_t>(height >> 8);
            file[i + 6] = static_cast<uint8_t>(height & 0xFF);
            return file;
        }
    }
    ADD_FAILURE() << "no start-of-frame segment";
    return file;
}

TEST(JpegReader, FailuresGiveTheReadersMessage) {
    const Bytes good = RedOverBlue();
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"empty", Bytes{}},
        {"not a JPEG", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}},
        {"header cut short", Bytes(good.begin(), good.begin() + 30)},
        {"taller than 8192", WithFrameHeight(good, 8193)},
        {"height 0", WithFrameHeight(good, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TextureDecodeResult result = DecodeJpeg(Span(c.file), kJpegName);
        ASSERT_FALSE(result.Ok());
        EXPECT_EQ(result.Failure->Text, QStringLiteral("Couldn't load JPG - \"photo.jpg\""));
        EXPECT_EQ(result.Failure->Caption, QStringLiteral("BMP Unit"));
    }
}

} // namespace
} // namespace view3d::test
