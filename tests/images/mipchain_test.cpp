// The CPU mip chain: level sizes as OpenGL counts them, the rounded 2 x 2 mean, sides of odd
// length and of one pixel, and a chain filtered in bands equal to one filtered whole.
#include "images/mipchain.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TDecodedImage imageOf(int width, int height, int bytesPerPixel, const std::vector<unsigned char>& pixels) {
    TDecodedImage image;
    image.width = width;
    image.height = height;
    image.bytesPerPixel = bytesPerPixel;
    image.pixels = pixels;
    return image;
}

TEST(MipChain, HalvesEachSideRoundingDownToOnePixel) {
    struct Case {
        int width, height;
        std::vector<std::pair<int, int>> levels;
    } cases[] = {
        {8, 8, {{4, 4}, {2, 2}, {1, 1}}},
        {8, 2, {{4, 1}, {2, 1}, {1, 1}}},
        {5, 3, {{2, 1}, {1, 1}}},
        {1, 1, {}},
    };
    for (const Case& c : cases) {
        TDecodedImage base = imageOf(c.width, c.height, 3, std::vector<unsigned char>(size_t(c.width * c.height * 3), 9));
        std::vector<TDecodedImage> chain = boxFilteredChain(base, 2);
        std::vector<std::pair<int, int>> got;
        for (const TDecodedImage& level : chain) {
            got.emplace_back(level.width, level.height);
            EXPECT_EQ(level.pixels.size(), size_t(level.width * level.height * 3));
        }
        EXPECT_EQ(got, c.levels) << "expected the levels below " << c.width << " x " << c.height;
    }
}

TEST(MipChain, EachPixelIsTheRoundedMeanOfTheFourItCovers) {
    // 4 x 2 RGB: the left square holds 0, 1, 2, 3 (mean 1.5, rounded to 2), the right one 10,
    // 10, 11, 11 (10.5 rounds to 11) in red, and other values in green and blue.
    TDecodedImage base = imageOf(4, 2, 3,
                                 {0, 100, 255, 1, 100, 255, 10, 0, 7, 10, 0, 8,  //
                                  2, 101, 255, 3, 101, 254, 11, 1, 7, 11, 1, 8});
    TDecodedImage level = halvedImageOf(base);
    ASSERT_EQ(level.width, 2);
    ASSERT_EQ(level.height, 1);
    halveRows(base, level, 0, 1);
    EXPECT_EQ(level.pixels, (std::vector<unsigned char>{2, 101, 255, 11, 1, 8}));
}

TEST(MipChain, OddAndSinglePixelSidesAreHandled) {
    // 3 x 1 RGBA: the level is 1 x 1, the mean of the first two pixels (the third is left out,
    // and the one row is read twice).
    TDecodedImage row = imageOf(3, 1, 4, {10, 20, 30, 40, 30, 40, 50, 60, 200, 200, 200, 200});
    std::vector<TDecodedImage> chain = boxFilteredChain(row, 1);
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain[0].pixels, (std::vector<unsigned char>{20, 30, 40, 50}));
    // 1 x 2: one column, the two rows averaged.
    TDecodedImage column = imageOf(1, 2, 3, {0, 0, 0, 255, 255, 255});
    chain = boxFilteredChain(column, 1);
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain[0].pixels, (std::vector<unsigned char>{128, 128, 128}));
}

TEST(MipChain, BandsOfRowsFilteredApartMakeTheWholeLevel) {
    const int side = 300;
    TDecodedImage base = imageOf(side, side, 3, std::vector<unsigned char>(size_t(side * side * 3)));
    for (size_t i = 0; i < base.pixels.size(); ++i) base.pixels[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);
    std::vector<TDecodedImage> whole = boxFilteredChain(base, 2);
    TDecodedImage banded = halvedImageOf(base);
    for (int row = 0; row < banded.height; row += 7) halveRows(base, banded, row, 7);
    ASSERT_FALSE(whole.empty());
    EXPECT_TRUE(banded.pixels == whole[0].pixels) << "expected bands of 7 rows to give the level filtered at once";
}

}  // namespace
