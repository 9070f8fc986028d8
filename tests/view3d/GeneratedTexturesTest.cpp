// The program's own four textures: they decode, have the kinds the view relies on (run-length
// sphere and centre marker, uncompressed 32-bit markers with transparency around the shape), a
// centre marker whose middle has a colour the sphere never shows, and the build copies them
// unchanged beside the executables.
#include "TextureBytes.h"
#include "view3d/Textures.h"
#include "view3d/TgaReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace view3d::test {
namespace {

Bytes ReadAll(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return FromQByteArray(file.readAll());
}

const uint8_t* Texel(const TexturePicture& picture, int x, int y) {
    return &picture
                .Pixels[(static_cast<std::size_t>(y) * picture.Width + x) * picture.BytesPerPixel];
}

struct TextureCase {
    QString name;
    uint8_t imageType;
    int side;
    int bytesPerPixel;
};

TEST(GeneratedTextures, DecodeAndAreOfTheirKind) {
    const TextureCase cases[] = {
        {kTextureCursor, 10, 256, 3},
        {kTextureCenter, 10, 64, 4},
        {kTextureTop, 2, 64, 4},
        {kTextureFront, 2, 64, 4},
    };
    const QDir source(QStringLiteral(QCC_TEXTURE_SOURCE_DIR));
    const QDir bin(QCoreApplication::applicationDirPath());
    for (const TextureCase& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const Bytes file = ReadAll(source.filePath(c.name));
        EXPECT_EQ(ReadAll(bin.filePath(c.name)), file) << "the build's copy differs";
        ASSERT_GE(file.size(), kTgaHeaderSize);
        EXPECT_EQ(file[2], c.imageType);
        const TextureDecodeResult result = DecodeTga(Span(file), c.name);
        ASSERT_TRUE(result.Ok()) << result.Failure->Text.toStdString();
        const TexturePicture& picture = result.Picture;
        EXPECT_EQ(picture.Width, c.side);
        EXPECT_EQ(picture.Height, c.side);
        ASSERT_EQ(picture.BytesPerPixel, c.bytesPerPixel);
        if (c.bytesPerPixel == 4) {
            // Transparent at the corners, opaque somewhere: the alpha test shows only the shape.
            EXPECT_EQ(Texel(picture, 0, 0)[3], 0);
            EXPECT_EQ(Texel(picture, c.side - 1, c.side - 1)[3], 0);
            bool opaque = false;
            for (std::size_t i = 3; i < picture.Pixels.size(); i += 4)
                opaque = opaque || picture.Pixels[i] == 255;
            EXPECT_TRUE(opaque);
        }
    }
}

TEST(GeneratedTextures, CentreMarkersMiddleIsAColourTheSphereLacks) {
    const QDir source(QStringLiteral(QCC_TEXTURE_SOURCE_DIR));
    const TextureDecodeResult centre =
        DecodeTga(Span(ReadAll(source.filePath(kTextureCenter))), kTextureCenter);
    const TextureDecodeResult sphere =
        DecodeTga(Span(ReadAll(source.filePath(kTextureCursor))), kTextureCursor);
    ASSERT_TRUE(centre.Ok());
    ASSERT_TRUE(sphere.Ok());
    // The texels around the middle (where texture coordinate 0.5 falls) are opaque magenta.
    for (const int x : {30, 31, 32, 33}) {
        for (const int y : {30, 31, 32, 33}) {
            const uint8_t* texel = Texel(centre.Picture, x, y);
            EXPECT_EQ(Bytes(texel, texel + 4), (Bytes{255, 0, 255, 255})) << x << "," << y;
        }
    }
    // No sphere texel comes near it: strong red and blue with little green.
    for (std::size_t i = 0; i < sphere.Picture.Pixels.size(); i += 3) {
        const uint8_t* texel = &sphere.Picture.Pixels[i];
        ASSERT_FALSE(texel[0] > 160 && texel[2] > 160 && texel[1] < 120)
            << "sphere texel " << i / 3 << " looks like the centre marker";
    }
}

} // namespace
} // namespace view3d::test
