// The BMP reader on hand-made files: row padding, orientation, the colour table, and each
// refusal with its text.
#include "view3d/BmpReader.h"
#include "TextureBytes.h"

#include <gtest/gtest.h>

namespace view3d::test {
namespace {

// Every refusal text below ends with this name, so the reader must put the name it was given into
// its message.
const QString kBmpName = QStringLiteral("pic.bmp");

// 3 x 2 pixels; each row of 9 bytes padded to 12. Pixels blue, green, red.
const Bytes kPaddedRows = {1,  2,  3,  4,  5,  6,  7,  8,  9,  0, 0, 0, //
                           11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0};
// The first stored row with each blue, green, red triple turned to red, green, blue and its three
// padding bytes dropped: 1,2,3 becomes 3,2,1.
const Bytes kFirstRowRgb = {3, 2, 1, 6, 5, 4, 9, 8, 7};
const Bytes kSecondRowRgb = {13, 12, 11, 16, 15, 14, 19, 18, 17};

TEST(BmpReader, PaddedRowsBecomeTightRedFirstRowsInStoredOrder) {
    const Bytes file = MakeBmp({.width = 3, .height = 2, .rows = kPaddedRows});
    const TextureDecodeResult result = DecodeBmp(Span(file), kBmpName);
    ASSERT_TRUE(result.Ok());
    EXPECT_EQ(result.Picture.Width, 3);
    EXPECT_EQ(result.Picture.Height, 2);
    EXPECT_EQ(result.Picture.BytesPerPixel, 3);
    Bytes expected = kFirstRowRgb;
    expected << kSecondRowRgb;
    EXPECT_EQ(result.Picture.Pixels, expected);
}

// A height of -2 marks rows stored top-down, so the decoder reports height 2 and puts the second
// stored row first.
TEST(BmpReader, NegativeHeightMeansTopDownAndIsTurned) {
    const Bytes file = MakeBmp({.width = 3, .height = -2, .rows = kPaddedRows});
    const TextureDecodeResult result = DecodeBmp(Span(file), kBmpName);
    ASSERT_TRUE(result.Ok());
    EXPECT_EQ(result.Picture.Height, 2);
    Bytes expected = kSecondRowRgb;
    expected << kFirstRowRgb;
    EXPECT_EQ(result.Picture.Pixels, expected);
}

TEST(BmpReader, ColourTableIsSkippedAndLastRowPaddingMayBeMissing) {
    // Drops the second row's three padding bytes, so the file ends right after its last pixel
    // byte.
    Bytes rows(kPaddedRows.begin(), kPaddedRows.end() - 3);
    // Two colours put 8 table bytes before the rows; MakeBmp sets the pixel offset past them, so
    // the decoder must follow that offset.
    const Bytes file = MakeBmp({.width = 3, .height = 2, .coloursUsed = 2, .rows = rows});
    const TextureDecodeResult result = DecodeBmp(Span(file), kBmpName);
    ASSERT_TRUE(result.Ok());
    Bytes expected = kFirstRowRgb;
    expected << kSecondRowRgb;
    EXPECT_EQ(result.Picture.Pixels, expected);
}

// `what` becomes the case's test name through the lambda at the end of the instantiation.
struct BmpRefusalCase {
    const char* what;
    Bytes file;
    const char* text;
};

// Writes `value` as four little-endian bytes at `at` into a copy, leaving the original file
// intact.
Bytes Changed(Bytes file, std::size_t at, uint32_t value) {
    Put32(file, at, value);
    return file;
}

Bytes Cut(Bytes file, std::size_t bytes) {
    file.resize(file.size() - bytes);
    return file;
}

// 54 header bytes plus 24 row bytes make 78 bytes; the offsets in the cases follow MakeBmp's
// layout.
const Bytes kGood = MakeBmp({.width = 3, .height = 2, .rows = kPaddedRows});
const char* const kUnsupported = "Unsupported bitmap format - pic.bmp";

class BmpRefusal : public ::testing::TestWithParam<BmpRefusalCase> {};

// Whatever check fails, the caption stays "BMP Unit"; only the text differs.
TEST_P(BmpRefusal, GivesItsMessage) {
    const BmpRefusalCase& c = GetParam();
    const TextureDecodeResult result = DecodeBmp(Span(c.file), kBmpName);
    ASSERT_FALSE(result.Ok());
    EXPECT_EQ(result.Failure->Text, QString::fromLatin1(c.text));
    EXPECT_EQ(result.Failure->Caption, QStringLiteral("BMP Unit"));
}

// 53 bytes is one short of the headers; 100 colours need 400 bytes past a 78-byte file; 0xFFFFFFFD
// is width -3; 0x80000000 is the most negative height, whose negation does not fit; cutting 4
// bytes removes the padding and one pixel byte; height 3 needs 36 row bytes where 24 exist.
INSTANTIATE_TEST_SUITE_P(
    Cases, BmpRefusal,
    ::testing::Values(
        BmpRefusalCase{"Empty", Bytes{}, "Error reading bitmap header"},
        BmpRefusalCase{"HeadersCutShort", Bytes(kGood.begin(), kGood.begin() + 53),
                       "Error reading bitmap header"},
        BmpRefusalCase{"ColourTablePastTheEnd", Changed(kGood, 46, 100), "Error reading palette"},
        BmpRefusalCase{"ColourCountHuge", Changed(kGood, 46, 0xFFFFFFFF), "Error reading palette"},
        BmpRefusalCase{"NotBM", Changed(kGood, 0, 0x3D3D), kUnsupported},
        BmpRefusalCase{"EightBits", Changed(kGood, 28, 8), kUnsupported},
        BmpRefusalCase{"ThirtyTwoBits", Changed(kGood, 28, 32), kUnsupported},
        BmpRefusalCase{"RunLengthCompressed", Changed(kGood, 30, 1), kUnsupported},
        BmpRefusalCase{"ShortInformationHeader", Changed(kGood, 14, 12), kUnsupported},
        BmpRefusalCase{"WidthZero", Changed(kGood, 18, 0), kUnsupported},
        BmpRefusalCase{"WidthNegative", Changed(kGood, 18, 0xFFFFFFFD), kUnsupported},
        BmpRefusalCase{"Width8193", Changed(kGood, 18, 8193), kUnsupported},
        BmpRefusalCase{"HeightZero", Changed(kGood, 22, 0), kUnsupported},
        BmpRefusalCase{"HeightMostNegative", Changed(kGood, 22, 0x80000000), kUnsupported},
        BmpRefusalCase{"PixelsInsideTheHeaders", Changed(kGood, 10, 20), kUnsupported},
        BmpRefusalCase{"PixelOffsetPastTheEnd", Changed(kGood, 10, 0xFFFFFFF0),
                       "Error reading bitmap data"},
        BmpRefusalCase{"LastRowOneByteShort", Cut(kGood, 4), "Error reading bitmap data"},
        BmpRefusalCase{"TallerThanTheData", Changed(kGood, 22, 3), "Error reading bitmap data"}),
    [](const auto& param) { return std::string(param.param.what); });

} // namespace
} // namespace view3d::test
