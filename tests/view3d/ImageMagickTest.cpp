// The readers against files written by ImageMagick's convert: TGA with 24 and 32 bits, plain,
// run-length encoded and stored top-down, and BMP with the small and the large information
// header. The files are made at test time from a picture written here as PPM or PAM.
#include "TextureBytes.h"
#include "view3d/BmpReader.h"
#include "view3d/TgaReader.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <random>

namespace view3d::test {
namespace {

constexpr int kPictureWidth = 300; // longer than a run-length packet
constexpr int kPictureHeight = 5;

// Rows top-down as PPM/PAM store them, red first: stretches of one colour (runs) between
// stretches of noise (raw packets), and an alpha that varies across the picture.
Bytes TopDownPicture(int bytesPerPixel) {
    std::mt19937 random(11);
    Bytes pixels;
    for (int y = 0; y < kPictureHeight; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            const bool noise = (x / 40 + y) % 2 == 1;
            const auto value = [&](int plain) {
                return static_cast<uint8_t>(noise ? random() : static_cast<unsigned>(plain));
            };
            pixels << Bytes{value(30 * y), value(x / 40 * 20), value(200)};
            if (bytesPerPixel == 4)
                pixels << Bytes{value(255 - 40 * y)};
        }
    }
    return pixels;
}

// The rows in the opposite order (top-down to bottom-up, and back).
Bytes BottomUp(const Bytes& topDown, int bytesPerPixel) {
    const auto rowBytes = static_cast<std::ptrdiff_t>(kPictureWidth) * bytesPerPixel;
    Bytes rows;
    for (std::ptrdiff_t y = kPictureHeight - 1; y >= 0; --y)
        rows.insert(rows.end(), topDown.begin() + y * rowBytes,
                    topDown.begin() + (y + 1) * rowBytes);
    return rows;
}

QByteArray NetpbmFile(const Bytes& pixels, int bytesPerPixel) {
    QByteArray header =
        bytesPerPixel == 3
            ? QByteArrayLiteral("P6\n300 5\n255\n")
            : QByteArrayLiteral(
                  "P7\nWIDTH 300\nHEIGHT 5\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n");
    return header + QByteArray(reinterpret_cast<const char*>(pixels.data()),
                               static_cast<qsizetype>(pixels.size()));
}

bool ImageMagickPresent() {
    QProcess convert;
    convert.start(QStringLiteral("convert"), {QStringLiteral("-version")});
    return convert.waitForFinished(30000) && convert.exitCode() == 0 &&
           convert.readAllStandardOutput().contains("ImageMagick");
}

// Which of the picture's rows the file stores first.
enum class Rows {
    BottomFirst,
    TopFirst,
    // A plain TGA without "-orient": both versions store the source's top row first, but
    // ImageMagick 6's header says bottom-up (every reader shows its file upside down) and 7.1's
    // says top-down. The decoded first row is the one the header puts at the bottom.
    AsStored,
};

// Whether a TGA made from TopDownPicture stores the picture's top row first, read from
// its first pixel: the top row begins with red 0, the bottom row with red 120.
std::optional<bool> StoresTopRowFirst(const Bytes& file) {
    const bool runLength = file[2] == 10;
    const std::size_t firstRed = kTgaHeaderSize + file[0] + (runLength ? 1 : 0) + 2;
    if (file.size() <= firstRed)
        return std::nullopt;
    if (file[firstRed] == 0)
        return true;
    if (file[firstRed] == 30 * (kPictureHeight - 1))
        return false;
    return std::nullopt;
}

struct ConvertCase {
    const char* what;
    int bytesPerPixel;     // of the source picture, and of the file
    QStringList arguments; // between the source and the target
    const char* target;    // "tga" or "bmp", with an ImageMagick format prefix where needed
    std::size_t checkedByte;
    uint8_t checkedValue; // a header byte that shows the file is of the kind the case claims
    // The decoded picture's first row is the one the file shows at the bottom. ImageMagick 6 sets
    // the top-down bit of a TGA's byte 17 only when told "-orient TopLeft". A BMP it writes
    // bottom-up.
    Rows rows;
};

class ImageMagickFile : public ::testing::TestWithParam<ConvertCase> {
protected:
    static void SetUpTestSuite() { present_ = ImageMagickPresent(); }
    static inline bool present_ = false;
};

TEST_P(ImageMagickFile, DecodesToThePicture) {
    if (!present_)
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    const ConvertCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Bytes picture = TopDownPicture(c.bytesPerPixel);
    const QString source = dir.filePath(c.bytesPerPixel == 3 ? "in.ppm" : "in.pam");
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(NetpbmFile(picture, c.bytesPerPixel));
    }
    const QString targetSpec = QString::fromLatin1(c.target);
    const QString targetPath = dir.filePath(QStringLiteral("out.") + targetSpec.right(3));
    QStringList arguments{source};
    arguments << c.arguments << targetSpec.left(targetSpec.size() - 3) + targetPath;
    QProcess convert;
    convert.start(QStringLiteral("convert"), arguments);
    ASSERT_TRUE(convert.waitForFinished(60000));
    ASSERT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();

    QFile written(targetPath);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const Bytes file = FromQByteArray(written.readAll());
    ASSERT_GT(file.size(), c.checkedByte);
    ASSERT_EQ(file[c.checkedByte], c.checkedValue) << "convert wrote another kind of file";

    const bool tga = targetSpec.endsWith(QLatin1String("tga"));
    const TextureDecodeResult result =
        tga ? DecodeTga(Span(file), targetPath) : DecodeBmp(Span(file), targetPath);
    ASSERT_TRUE(result.Ok()) << result.Failure->Text.toStdString();
    EXPECT_EQ(result.Picture.Width, kPictureWidth);
    EXPECT_EQ(result.Picture.Height, kPictureHeight);
    EXPECT_EQ(result.Picture.BytesPerPixel, c.bytesPerPixel);
    switch (c.rows) {
    case Rows::BottomFirst:
        EXPECT_EQ(result.Picture.Pixels, BottomUp(picture, c.bytesPerPixel));
        break;
    case Rows::TopFirst:
        EXPECT_EQ(result.Picture.Pixels, picture);
        break;
    case Rows::AsStored: {
        const std::optional<bool> topFirst = StoresTopRowFirst(file);
        ASSERT_TRUE(topFirst.has_value()) << "the file's first pixel is of neither end row";
        // Byte 17's bit 5: the rows are stored top-down.
        const bool storedTopDown = (file[17] & 0x20) != 0;
        EXPECT_EQ(result.Picture.Pixels,
                  *topFirst != storedTopDown ? picture : BottomUp(picture, c.bytesPerPixel));
        break;
    }
    }
}

const QStringList kNone;
const QStringList kRle{QStringLiteral("-compress"), QStringLiteral("RLE")};
const QStringList kTopDown{QStringLiteral("-orient"), QStringLiteral("TopLeft")};
const QStringList kTrueColour{QStringLiteral("-type"), QStringLiteral("TrueColor")};

INSTANTIATE_TEST_SUITE_P(
    Files, ImageMagickFile,
    ::testing::Values(
        ConvertCase{"Tga24", 3, kNone, "tga", 2, 2, Rows::AsStored},
        ConvertCase{"Tga24RunLength", 3, kRle, "tga", 2, 10, Rows::AsStored},
        ConvertCase{"Tga32", 4, kNone, "tga", 16, 32, Rows::AsStored},
        ConvertCase{"Tga32RunLength", 4, kRle, "tga", 2, 10, Rows::AsStored},
        ConvertCase{"Tga24TopDown", 3, kTopDown, "tga", 17, 0x20, Rows::BottomFirst},
        ConvertCase{"Tga32RunLengthTopDown", 4, kRle + kTopDown, "tga", 17, 0x28,
                    Rows::BottomFirst},
        ConvertCase{"Bmp24InfoHeader40", 3, kTrueColour, "BMP3:bmp", 14, 40, Rows::BottomFirst},
        ConvertCase{"Bmp24InfoHeader124", 3, kTrueColour, "bmp", 14, 124, Rows::BottomFirst}),
    [](const auto& param) { return std::string(param.param.what); });

} // namespace
} // namespace view3d::test
