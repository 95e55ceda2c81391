// The picture measures and the box filter, on small pictures whose figures are worked out by hand.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <stdexcept>
#include "images/imagecompare.h"

namespace {

TDecodedImage picture(int width, int height, std::vector<unsigned char> pixels) {
    TDecodedImage image;
    image.width = width;
    image.height = height;
    image.pixels = std::move(pixels);
    return image;
}

struct MeasureCase {
    const char* label;
    std::vector<unsigned char> a, b;  // one row of two RGB pixels each
    double psnr, meanDifference;
};

TEST(ImageCompare, PsnrAndMeanDifferenceOfKnownPictures) {
    const double infinity = std::numeric_limits<double>::infinity();
    const MeasureCase cases[] = {
        {"equal", {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}, infinity, 0.0},
        // Every channel off by 255: mean square 255^2, so 0 dB.
        {"opposite", {0, 0, 0, 0, 0, 0}, {255, 255, 255, 255, 255, 255}, 0.0, 255.0},
        // One channel of six off by 6: mean square 6, 10 log10(65025 / 6) dB.
        {"one channel off", {10, 10, 10, 10, 10, 10}, {10, 10, 16, 10, 10, 10}, 10 * std::log10(65025.0 / 6), 1.0},
    };
    for (const MeasureCase& c : cases) {
        SCOPED_TRACE(c.label);
        TDecodedImage a = picture(2, 1, c.a), b = picture(2, 1, c.b);
        double psnr = peakSignalToNoise(a, b);
        if (std::isinf(c.psnr))
            EXPECT_TRUE(std::isinf(psnr)) << "expected infinity, got " << psnr;
        else
            EXPECT_NEAR(psnr, c.psnr, 1e-9);
        EXPECT_DOUBLE_EQ(meanAbsoluteDifference(a, b), c.meanDifference);
    }
}

TEST(ImageCompare, PicturesOfDifferentSizesAreRefused) {
    TDecodedImage a = picture(2, 1, {0, 0, 0, 0, 0, 0}), b = picture(1, 2, {0, 0, 0, 0, 0, 0});
    EXPECT_THROW(peakSignalToNoise(a, b), std::invalid_argument);
    EXPECT_THROW(meanAbsoluteDifference(a, b), std::invalid_argument);
}

TEST(ImageCompare, BoxShrinkAveragesEachBlockRounded) {
    // 4 x 2 pixels in two 2 x 2 blocks; red values 0, 1, 2, 4 average to 1.75 (rounded 2),
    // green 255 everywhere stays 255, blue 10, 20, 30, 40 give 25.
    std::vector<unsigned char> pixels = {
        0, 255, 10, 1, 255, 20, 100, 0, 0, 100, 0, 0,
        2, 255, 30, 4, 255, 40, 100, 0, 0, 101, 0, 0,
    };
    TDecodedImage shrunk = boxShrink(picture(4, 2, pixels), 2);
    ASSERT_EQ(shrunk.width, 2);
    ASSERT_EQ(shrunk.height, 1);
    EXPECT_EQ(shrunk.pixels, (std::vector<unsigned char>{2, 255, 25, 100, 0, 0}));
    EXPECT_THROW(boxShrink(picture(4, 2, pixels), 3), std::invalid_argument) << "4 x 2 is not a multiple of 3";
}

}  // namespace
