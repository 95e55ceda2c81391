// The image module's encoders: JPEG (baseline, progressive, full colour resolution) and PNG, each
// checked by decoding its output with the module's decoders, and their errors.
#include <gtest/gtest.h>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>
#include "images/jpegdecoder.h"
#include "tests/support/core/error_text.h"
#include "images/jpegencoder.h"
#include "images/pngimage.h"

namespace {

// A horizontal red ramp over a vertical blue ramp, green fixed.
std::vector<uint8_t> ramp(int width, int height, int channels) {
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * size_t(channels));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Rows run top to bottom with the channels of a pixel side by side: at width 5 with 4
            // channels, x = 2, y = 1 starts at byte (1 * 5 + 2) * 4 = 28.
            uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels)];
            // Dividing by the last index puts exactly 255 in the last column; at width 48, x = 1
            // gives 5. A width or height of 1 would divide by zero, so both must be at least 2.
            p[0] = uint8_t(x * 255 / (width - 1));
            p[1] = 90;
            p[2] = uint8_t(y * 255 / (height - 1));
            // Alpha differs between neighbouring pixels, so a decoder that fills in one constant
            // alpha cannot pass. In the 5 x 3 picture it runs from 0 to 6.
            if (channels == 4) p[3] = uint8_t(x + y);
        }
    return pixels;
}

using testsupport::errorOf;

TEST(JpegEncoder, EveryVariantDecodesToThePixelsWithItsHeader) {
    struct Case {
        const char* label;
        bool fullColourResolution, progressive;
    };
    const Case cases[] = {{"4:2:0 baseline", false, false}, {"4:4:4 baseline", true, false}, {"4:4:4 progressive", true, true}};
    // Both sides are multiples of 16, the side of a 4:2:0 coding unit, so no variant has to pad a
    // partial unit at an edge.
    const int width = 48, height = 32;
    std::vector<uint8_t> pixels = ramp(width, height, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string bytes = encodeJpeg(pixels, width, height, 95, c.fullColourResolution, c.progressive);
        JpegFacts facts = readJpegFacts(bytes);
        EXPECT_EQ(facts.width, width);
        EXPECT_EQ(facts.height, height);
        EXPECT_EQ(facts.colourSpace, "YCbCr");
        EXPECT_EQ(facts.progressive, c.progressive);
        EXPECT_EQ(checkJpegDecodes(bytes, 64), 0) << "no warnings";
        TDecodedImage image = decodeJpegBytes(bytes, 64);
        // The loop below indexes both buffers with one counter, so a shorter decoded buffer has to
        // end the test here.
        ASSERT_EQ(image.pixels.size(), pixels.size());
        int worst = 0;
        for (size_t i = 0; i < pixels.size(); ++i) worst = std::max(worst, std::abs(int(image.pixels[i]) - int(pixels[i])));
        // One bound serves all the variants, so it has to leave room for 4:2:0, which shares
        // colour samples between neighbouring pixels.
        EXPECT_LE(worst, 12) << "largest difference from the encoded pixels";
    }
}

TEST(JpegEncoder, ErrorsNameTheReason) {
    // 18 bytes, where 2 x 2 RGB pixels take 12: a buffer that is too large is refused too.
    std::vector<uint8_t> three(3 * 2 * 3);
    EXPECT_EQ(errorOf<std::invalid_argument>([&] { encodeJpeg(three, 2, 2, 90); }),
              "pixel buffer does not hold 2 x 2 RGB pixels");
    // libjpeg's own refusal comes through the shared error manager.
    const int tooWide = 65501;
    // The buffer holds exactly 65501 x 1 RGB pixels, so the size check passes and the dimension
    // limit is what refuses.
    std::vector<uint8_t> row(size_t(tooWide) * 3, 7);
    EXPECT_EQ(errorOf<std::runtime_error>([&] { encodeJpeg(row, tooWide, 1, 90); }),
              "JPEG encoding failed: Maximum supported image dimension is 65500 pixels");
    EXPECT_FALSE(encodeJpeg(ramp(8, 8, 3), 8, 8, 90).empty()) << "encodes after an error";
}

TEST(PngEncoder, RgbAndRgbaDecodeToTheSamePixels) {
    for (int channels : {3, 4}) {
        SCOPED_TRACE(channels);
        std::vector<uint8_t> pixels = ramp(5, 3, channels);
        std::string bytes = encodePng(pixels, 5, 3, channels);
        TDecodedImage image = decodePngMemory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                              "encoded", 64, false);
        ASSERT_EQ(image.width, 5);
        ASSERT_EQ(image.height, 3);
        EXPECT_EQ(image.hasTransparency, channels == 4);
        for (size_t pixel = 0; pixel < 15; ++pixel)
            for (size_t k = 0; k < 4; ++k) {
                // The decoded image has four bytes a pixel even for an RGB source, whose fourth
                // must then read 255, opaque.
                int want = k < size_t(channels) ? pixels[pixel * size_t(channels) + k] : 255;
                EXPECT_EQ(int(image.pixels[pixel * 4 + k]), want) << "pixel " << pixel << " channel " << k;
            }
    }
}

TEST(PngEncoder, ABufferOfTheWrongSizeIsRefused) {
    std::vector<uint8_t> pixels(10);
    EXPECT_EQ(errorOf<std::invalid_argument>([&] { encodePng(pixels, 2, 2, 3); }), "pixel buffer does not hold 2 x 2 pixels");
    // Ten bytes are exactly 5 x 1 x 2, so here the channel count of 2 causes the refusal, under
    // the same message.
    EXPECT_EQ(errorOf<std::invalid_argument>([&] { encodePng(pixels, 5, 1, 2); }), "pixel buffer does not hold 5 x 1 pixels");
}

}  // namespace
