// The byte-order routines the readers and the upload share: red and blue exchanged in place or
// while copying, the rest of each pixel left as it was, and rows turned over.
#include "view3d/PixelOrder.h"
#include "TextureBytes.h"

#include <gtest/gtest.h>

namespace view3d::test {
namespace {

TEST(PixelOrder, SwapRedBlue24ExchangesOnlyTheCountedPixels) {
    const struct {
        std::size_t count;
        Bytes expected;
    } cases[] = {
        {1, {3, 2, 1, 4, 5, 6, 7, 8, 9, 10}},
        {3, {3, 2, 1, 6, 5, 4, 9, 8, 7, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        Bytes pixels{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}; // three pixels and one byte beyond
        SwapRedBlue24(pixels.data(), c.count);
        EXPECT_EQ(pixels, c.expected);
    }
}

TEST(PixelOrder, CopyPixelRgbOrderWritesOnlyItsPixel) {
    for (const int bytesPerPixel : {3, 4}) {
        SCOPED_TRACE(bytesPerPixel);
        const Bytes source{10, 20, 30, 40};
        Bytes target(5, 0xEE);
        CopyPixelRgbOrder(source.data(), target.data(), bytesPerPixel);
        const Bytes expected =
            bytesPerPixel == 4 ? Bytes{30, 20, 10, 40, 0xEE} : Bytes{30, 20, 10, 0xEE, 0xEE};
        EXPECT_EQ(target, expected);
    }
}

TEST(PixelOrder, FlipRowsTurnsEveryRowOver) {
    const struct {
        std::size_t height;
        Bytes rows; // rows of two bytes
        Bytes expected;
    } cases[] = {
        {1, {1, 2}, {1, 2}},
        {2, {1, 2, 3, 4}, {3, 4, 1, 2}},
        {3, {1, 2, 3, 4, 5, 6}, {5, 6, 3, 4, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        Bytes rows = c.rows;
        FlipRows(rows.data(), 2, c.height);
        EXPECT_EQ(rows, c.expected);
    }
}

} // namespace
} // namespace view3d::test
