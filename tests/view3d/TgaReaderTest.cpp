// The TGA reader on hand-made files: pixel order and orientation, run-length packets at their
// limits, every refusal with its exact text, and data that ends early or runs past the picture.
#include "view3d/TgaReader.h"
#include "TextureBytes.h"
#include "TgaWriter.h"

#include <gtest/gtest.h>

#include <random>

namespace view3d::test {
namespace {

// DecodeTga receives this name, and each refusal text below quotes it, so changing it means
// changing kTypeText through kReadText too.
const QString kName = QStringLiteral("dir/x.tga");

// Records a non-fatal failure with the reader's message when decoding fails, yet still returns the
// picture, so the caller's expectations run and report their own mismatches.
TexturePicture DecodeOk(const Bytes& file) {
    TextureDecodeResult result = DecodeTga(Span(file), kName);
    EXPECT_TRUE(result.Ok()) << (result.Failure ? result.Failure->Text.toStdString() : "");
    return result.Picture;
}

TEST(TgaReader, UncompressedPixelsTurnRedFirstAndKeepTheirRows) {
    // 2 x 2, rows bottom-up in the file, each pixel blue, green, red.
    Bytes file = TgaHeader({.imageType = 2, .width = 2, .height = 2, .depth = 24});
    // Four pixels of three bytes: the first three bytes of the file (1, 2, 3) are the bottom-left
    // pixel, stored blue first.
    file << Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const TexturePicture picture = DecodeOk(file);
    EXPECT_EQ(picture.Width, 2);
    EXPECT_EQ(picture.Height, 2);
    EXPECT_EQ(picture.BytesPerPixel, 3);
    // Each pixel's first and third bytes swap (1, 2, 3 becomes 3, 2, 1) and the rows stay in file
    // order, so a bottom-up file is not flipped.
    EXPECT_EQ(picture.Pixels, (Bytes{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));
}

TEST(TgaReader, ThirtyTwoBitsKeepTheFilesAlpha) {
    Bytes file = TgaHeader({.imageType = 2, .width = 2, .height = 1, .depth = 32});
    // The fourth byte of each pixel is alpha (0, then 200) and stays last, while blue and red
    // swap.
    file << Bytes{10, 20, 30, 0, 40, 50, 60, 200};
    const TexturePicture picture = DecodeOk(file);
    EXPECT_EQ(picture.BytesPerPixel, 4);
    EXPECT_EQ(picture.Pixels, (Bytes{30, 20, 10, 0, 60, 50, 40, 200}));
}

TEST(TgaReader, IdentificationFieldIsSkippedAndTrailingBytesIgnored) {
    // idLength 3 puts three bytes between the header and the pixels; the reader must step over
    // them and must not read the five bytes after the single pixel.
    Bytes file = TgaHeader({.imageType = 2, .width = 1, .height = 1, .depth = 24, .idLength = 3});
    file << Bytes{0xEE, 0xEE, 0xEE} << Bytes{1, 2, 3} << Bytes{'T', 'R', 'U', 'E', 'V'};
    EXPECT_EQ(DecodeOk(file).Pixels, (Bytes{3, 2, 1}));
}

TEST(TgaReader, TopDownPicturesAreTurnedBottomUp) {
    // Both the uncompressed type (2) and the run-length type (10) have to honour the top-down
    // flag.
    for (const uint8_t type : {uint8_t{2}, uint8_t{10}}) {
        SCOPED_TRACE(type);
        // 1 x 3, stored top row first.
        Bytes file = TgaHeader(
            {.imageType = type, .width = 1, .height = 3, .depth = 24, .descriptor = 0x20});
        if (type == 2)
            file << Bytes{1, 1, 1, 2, 2, 2, 3, 3, 3};
        else
            file << Bytes{0x00, 1, 1, 1, 0x81, 2, 2, 2};
        const Bytes expected =
            type == 2 ? Bytes{3, 3, 3, 2, 2, 2, 1, 1, 1} : Bytes{2, 2, 2, 2, 2, 2, 1, 1, 1};
        EXPECT_EQ(DecodeOk(file).Pixels, expected);
    }
}

TEST(TgaReader, RunPacketsMayCrossRows) {
    // 2 x 2 filled by one run of four pixels.
    Bytes file = TgaHeader({.imageType = 10, .width = 2, .height = 2, .depth = 32});
    // 0x83 has the high bit set, which makes it a run, and its low seven bits 3 plus one give four
    // pixels, so one packet covers both rows of the 2 x 2 picture.
    file << Bytes{0x83, 1, 2, 3, 4};
    EXPECT_EQ(DecodeOk(file).Pixels, (Bytes{3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4}));
}

// One packet header and the number of pixels it stands for.
struct PacketCase {
    // The packet's header byte; at 128 and above it is a run, below 128 it is a raw packet.
    uint8_t header;
    // The pixel count the header must yield, which is the low seven bits plus one.
    int pixels;
};

// Parameter pair: the packet case, then bytes per pixel (3 or 4).
class TgaPacket : public ::testing::TestWithParam<std::tuple<PacketCase, int>> {};

// A picture exactly as wide as the packet: it decodes to the packet's pixels. One pixel wider,
// the data ends before the picture is full, which is refused.
TEST_P(TgaPacket, StandsForItsPixelCount) {
    const PacketCase packet = std::get<0>(GetParam());
    const int bytesPerPixel = std::get<1>(GetParam());
    const bool run = packet.header >= 128;
    // Makes pixel bytes that differ for each index, i, i+1, i+2, plus 255-i as alpha; for i up to
    // 127 each value still fits in a byte.
    const auto pixelBytes = [&](int i) {
        Bytes pixel{static_cast<uint8_t>(i), static_cast<uint8_t>(i + 1),
                    static_cast<uint8_t>(i + 2)};
        if (bytesPerPixel == 4)
            pixel << Bytes{static_cast<uint8_t>(255 - i)};
        return pixel;
    };
    Bytes data{packet.header};
    Bytes expected;
    for (int i = 0; i < packet.pixels; ++i) {
        // A run stores pixel 7 once after its header, while a raw packet stores each pixel i in
        // turn; in both cases every pixel appears in the expected output.
        const Bytes pixel = pixelBytes(run ? 7 : i);
        if (!run || i == 0)
            data << pixel;
        // Expected order: the third and first bytes swap and alpha stays last.
        expected << Bytes{pixel[2], pixel[1], pixel[0]};
        if (bytesPerPixel == 4)
            expected << Bytes{pixel[3]};
    }
    const auto depth = static_cast<uint8_t>(bytesPerPixel * 8);
    // A single row exactly packet.pixels wide is filled by the one packet. For header 127 at 3
    // bytes per pixel, that is 128 pixels and 384 data bytes.
    Bytes exact = TgaHeader({.imageType = 10, .width = packet.pixels, .height = 1, .depth = depth});
    exact << data;
    EXPECT_EQ(DecodeOk(exact).Pixels, expected);

    // With one extra column, the data runs out one pixel before the picture is full.
    Bytes wider =
        TgaHeader({.imageType = 10, .width = packet.pixels + 1, .height = 1, .depth = depth});
    wider << data;
    EXPECT_FALSE(DecodeTga(Span(wider), kName).Ok());
}

// Covers both ends of each packet kind, raw headers 0 and 127 and run headers 128 and 255, at both
// depths, for eight tests.
INSTANTIATE_TEST_SUITE_P(
    RawAndRun, TgaPacket,
    ::testing::Combine(::testing::Values(PacketCase{0, 1}, PacketCase{127, 128}, PacketCase{128, 1},
                                         PacketCase{255, 128}),
                       ::testing::Values(3, 4)));

// what names the test instance through the name generator below; file is the whole input; text is
// the exact message expected.
struct RefusalCase {
    const char* what;
    Bytes file;
    QString text;
};

class TgaRefusal : public ::testing::TestWithParam<RefusalCase> {};

// Each refusal must carry its exact text and the fixed caption, and must leave the picture without
// pixels.
TEST_P(TgaRefusal, GivesItsMessage) {
    const RefusalCase& c = GetParam();
    const TextureDecodeResult result = DecodeTga(Span(c.file), kName);
    ASSERT_FALSE(result.Ok());
    EXPECT_EQ(result.Failure->Text, c.text);
    EXPECT_EQ(result.Failure->Caption, QStringLiteral("TGA File Error"));
    EXPECT_TRUE(result.Picture.Pixels.empty());
}

// Takes file by value so that a temporary header can be extended and returned in a single
// expression.
Bytes With(Bytes file, const Bytes& more) {
    return file << more;
}

// The wordings differ ("32bit" against "32 bit"), so each expected text also shows which check
// refused the file.
const QString kTypeText =
    QStringLiteral("Couldn't load \"dir/x.tga\". Only 24 and 32bit TGA supported.");
const QString kMapText =
    QStringLiteral("Couldn't load \"dir/x.tga\". Colormapped TGA files not supported.");
const QString kDepthText =
    QStringLiteral("Couldn't load \"dir/x.tga\". Only 24 and 32 bit TGA files supported.");
const QString kSizeText =
    QStringLiteral("Couldn't load \"dir/x.tga\". Width and height must be from 1 to 8192 pixels.");
const QString kReadText = QStringLiteral("Couldn't read file \"dir/x.tga\".");

// Image type 1 gets the type text even though it has a colour map, while types 2 and 10 with a
// colour map get the map text. 8193 is refused as a size, but 8192 x 8192 passes that check and
// fails only because its data ends. Files of 0 and 17 bytes fail before any header field is
// judged. Headers 0x82 and 0x02 each stand for three pixels on a picture two wide.
INSTANTIATE_TEST_SUITE_P(
    Cases, TgaRefusal,
    ::testing::Values(
        RefusalCase{"ColourMappedType1", TgaHeader({.imageType = 1, .colourMapType = 1}),
                    kTypeText},
        RefusalCase{"GreyType3", TgaHeader({.imageType = 3, .depth = 8}), kTypeText},
        RefusalCase{"RunLengthGreyType11", TgaHeader({.imageType = 11}), kTypeText},
        RefusalCase{"NoImageType0", TgaHeader({.imageType = 0}), kTypeText},
        RefusalCase{"Type2WithColourMap", TgaHeader({.imageType = 2, .colourMapType = 1}),
                    kMapText},
        RefusalCase{"Type10WithColourMap", TgaHeader({.imageType = 10, .colourMapType = 1}),
                    kMapText},
        RefusalCase{"Depth16", TgaHeader({.imageType = 2, .depth = 16}), kDepthText},
        RefusalCase{"Depth8RunLength", TgaHeader({.imageType = 10, .depth = 8}), kDepthText},
        RefusalCase{"Depth31", TgaHeader({.imageType = 2, .depth = 31}), kDepthText},
        RefusalCase{"Depth40", TgaHeader({.imageType = 2, .depth = 40}), kDepthText},
        RefusalCase{"WidthZero", TgaHeader({.imageType = 2, .width = 0}), kSizeText},
        RefusalCase{"HeightZero", TgaHeader({.imageType = 10, .height = 0}), kSizeText},
        RefusalCase{"Width8193", TgaHeader({.imageType = 2, .width = 8193}), kSizeText},
        RefusalCase{"Height65535", TgaHeader({.imageType = 10, .height = 65535, .depth = 32}),
                    kSizeText},
        RefusalCase{"Empty", Bytes{}, kReadText},
        RefusalCase{"Header17Bytes", Bytes(17, 0), kReadText},
        RefusalCase{"PixelDataOneByteShort",
                    With(TgaHeader({.imageType = 2, .width = 2}), Bytes{1, 2, 3, 4, 5}), kReadText},
        RefusalCase{"IdentificationFieldPastTheEnd",
                    With(TgaHeader({.imageType = 2, .idLength = 4}), Bytes{1, 2, 3}), kReadText},
        RefusalCase{"RunLengthNoData", TgaHeader({.imageType = 10}), kReadText},
        RefusalCase{"RunPastThePicture",
                    With(TgaHeader({.imageType = 10, .width = 2}), Bytes{0x82, 1, 2, 3}),
                    kReadText},
        RefusalCase{
            "RawPastThePicture",
            With(TgaHeader({.imageType = 10, .width = 2}), Bytes{0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9}),
            kReadText},
        RefusalCase{"RunPixelCutShort",
                    With(TgaHeader({.imageType = 10, .width = 2}), Bytes{0x81, 1, 2}), kReadText},
        RefusalCase{"RawPixelsCutShort",
                    With(TgaHeader({.imageType = 10, .width = 2}), Bytes{0x01, 1, 2, 3, 4, 5}),
                    kReadText},
        RefusalCase{"PacketsEndBeforeTheLastPixel",
                    With(TgaHeader({.imageType = 10, .width = 3}), Bytes{0x81, 1, 2, 3}),
                    kReadText},
        RefusalCase{"HugePictureWithFewBytes",
                    With(TgaHeader({.imageType = 10, .width = 8192, .height = 8192, .depth = 32}),
                         Bytes{0xFF, 1, 2, 3, 4}),
                    kReadText}),
    [](const auto& param) { return std::string(param.param.what); });

// Pictures written by the project's TGA writer, plain and run-length, decode to what was
// written: runs longer than a packet, single pixels, widths around the packet limit.
TEST(TgaReader, DecodesWhatTheWriterWrote) {
    // A fixed seed makes the noise, and so any failure, the same from run to run.
    std::mt19937 random(7);
    // Widths at and around 128, the largest packet, plus 300, make packets split at, before and
    // after the limit.
    for (const int width : {1, 2, 127, 128, 129, 300}) {
        for (const int bytesPerPixel : {3, 4}) {
            for (const auto compression :
                 {texgen::TgaCompression::None, texgen::TgaCompression::RunLength}) {
                SCOPED_TRACE(testing::Message() << width << " wide, " << bytesPerPixel
                                                << " bytes, rle " << int(compression));
                const int height = 3;
                Bytes pixels;
                for (int i = 0; i < width * height; ++i) {
                    // Stretches of equal pixels between stretches of noise.
                    const bool noise = (i / 50) % 2 == 1;
                    for (int b = 0; b < bytesPerPixel; ++b)
                        pixels.push_back(noise ? static_cast<uint8_t>(random())
                                               : static_cast<uint8_t>(b * 40 + i / 50));
                }
                const Bytes file =
                    texgen::EncodeTga(width, height, bytesPerPixel, Span(pixels), compression);
                const TexturePicture picture = DecodeOk(file);
                EXPECT_EQ(picture.Width, width);
                EXPECT_EQ(picture.Height, height);
                EXPECT_EQ(picture.BytesPerPixel, bytesPerPixel);
                // Exact equality shows that the writer and the reader agree on byte order and row
                // order, for both compressions.
                EXPECT_EQ(picture.Pixels, pixels);
            }
        }
    }
}

} // namespace
} // namespace view3d::test
