// The image module's decoders on their own: colour conversions, row order, header facts, size
// guards, buffer reuse and errors, on JPEG files (through both ways into the decoder) and PNG
// bytes made by the tests.
#include <gtest/gtest.h>
#include <png.h>
#include <functional>
#include <stdexcept>
#include <string>
#include "core/filebytes.h"
#include "images/decodedimage.h"
#include "images/imagefile.h"
#include "images/jpegdecoder.h"
#include "tests/support/core/error_text.h"
#include "images/pngimage.h"
#include "tests/support/images/test_images.h"
#include "tests/support/core/temp_dir.h"

using namespace testimages;

namespace {

using testsupport::errorOf;

// The decoder's two ways in: a file, as the texture loaders call it, and bytes in memory, as the
// panorama tool calls it. Every behaviour below holds for both.
enum class Entry { File, Bytes };
const Entry entries[] = {Entry::File, Entry::Bytes};

const char* entryName(Entry entry) { return entry == Entry::File ? "from a file" : "from bytes"; }

// Both ways start from the same file on disk, so a difference between their results comes from the
// decoder's entry and not from the input. Errors pass through to the caller.
TDecodedImage decodeBy(Entry entry, const std::string& path, int maxSide) {
    if (entry == Entry::File) return decodeJpegFile(path, maxSide);
    return decodeJpegBytes(readWholeFile(path), maxSide);
}

TEST(JpegDecoder, ColourGreyAndCmykAllBecomeRgbTopRowFirst) {
    std::string directory = testsupport::makeTempDir();
    struct Case {
        const char* name;
        J_COLOR_SPACE space;
        // The colours expected after decoding, for the upper and the lower eight rows.
        Rgb top, bottom;
        const char* colourSpace;  // as the header facts name it
    };
    const Case cases[] = {
        {"colour.jpg", JCS_RGB, {255, 0, 0}, {0, 0, 255}, "YCbCr"},
        {"grey.jpg", JCS_GRAYSCALE, {30, 30, 30}, {220, 220, 220}, "grey"},
        {"cmyk.jpg", JCS_CMYK, {255, 0, 0}, {0, 255, 255}, "CMYK"},
    };
    for (const Case& c : cases) {
        std::string file = directory + "/" + c.name;
        writeJpeg(file, 24, 16, [&](int, int y) { return y < 8 ? c.top : c.bottom; }, c.space);
        // The facts name the colour space stored in the file, not the one of the source pixels:
        // the case written from RGB is expected as YCbCr.
        JpegFacts facts = readJpegFacts(readWholeFile(file));
        EXPECT_EQ(facts.colourSpace, c.colourSpace) << c.name;
        EXPECT_EQ(facts.width, 24) << c.name;
        EXPECT_EQ(facts.height, 16) << c.name;
        EXPECT_FALSE(facts.progressive) << c.name;
        for (Entry entry : entries) {
            SCOPED_TRACE(std::string(c.name) + " " + entryName(entry));
            TDecodedImage image = decodeBy(entry, file, 4096);
            ASSERT_EQ(image.width, 24);
            ASSERT_EQ(image.height, 16);
            ASSERT_EQ(image.bytesPerPixel, 3);
            ASSERT_EQ(image.pixels.size(), 24u * 16u * 3u) << "tightly packed rows";
            const unsigned char* top = image.row(0);
            // The last pixel of the image: it starts at byte 69 of a 72-byte row. Padding between
            // rows or a wrong row length would show here first. Rows 0 and 15 also lie farthest
            // from the colour edge at row 8, where the lossy compression mixes the two halves.
            const unsigned char* bottom = image.row(15) + 23 * 3;
            // JPEG does not keep exact values, so each channel may be off by up to 4.
            EXPECT_NEAR(top[0], c.top.red, 4);
            EXPECT_NEAR(top[1], c.top.green, 4);
            EXPECT_NEAR(top[2], c.top.blue, 4);
            EXPECT_NEAR(bottom[0], c.bottom.red, 4);
            EXPECT_NEAR(bottom[1], c.bottom.green, 4);
            EXPECT_NEAR(bottom[2], c.bottom.blue, 4);
        }
        // Asked for RGBA rows (as the panorama faces are), the same colours with alpha 255.
        SCOPED_TRACE(std::string(c.name) + " as RGBA");
        // The RGB decode of the same file is the reference. The loss is then the same on both
        // sides, and the colours can be compared exactly, without the tolerance used above.
        const TDecodedImage rgb = decodeJpegFile(file, 4096);
        TDecodedImage rgba;
        decodeJpegFile(file, 4096, 3, rgba, true);
        ASSERT_EQ(rgba.bytesPerPixel, 4);
        // An alpha channel alone does not count as transparency: here each alpha is 255.
        ASSERT_FALSE(rgba.hasTransparency);
        ASSERT_EQ(rgba.pixels.size(), 24u * 16u * 4u) << "tightly packed rows";
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x)
                for (int channel = 0; channel < 4; ++channel) {
                    const int expected = channel < 3 ? rgb.row(y)[x * 3 + channel] : 255;
                    ASSERT_EQ(rgba.row(y)[x * 4 + channel], expected)
                        << "channel " << channel << " of pixel (" << x << ", " << y << ")";
                }
    }
}

// Only the width is over the limit of 64, since the height is 50; one side too large is enough for
// a refusal.
TEST(JpegDecoder, RefusesSidesAboveTheLimitNamingTheSize) {
    std::string file = testsupport::makeTempDir() + "/big.jpg";
    writeSolidJpeg(file, 100, 50, {1, 2, 3});
    // The loaders' message names the file; the tool's names the size and leaves the file to
    // its caller.
    EXPECT_EQ(errorOf([&] { decodeJpegFile(file, 64); }),
              "Image " + file + " is too large: 100 x 50 pixels, the largest side allowed is 64");
    EXPECT_EQ(errorOf([&] { decodeJpegBytes(readWholeFile(file), 64); }),
              "image of 100 x 50 pixels is larger than 64 on a side");
    // One below the width is refused and exactly the width is accepted further down, which fixes
    // the limit as inclusive. The check that keeps no image uses the same rule and the same words
    // as the decode.
    EXPECT_EQ(errorOf([&] { checkJpegDecodes(readWholeFile(file), 99); }),
              "image of 100 x 50 pixels is larger than 99 on a side");
    for (Entry entry : entries)
        EXPECT_EQ(decodeBy(entry, file, 100).width, 100) << entryName(entry) << ": a side equal to the limit is accepted";
}

TEST(JpegDecoder, UnopenableFileIsAnError) {
    // Nothing creates this file in the new directory, so opening it fails before a decoder sees
    // any bytes.
    std::string file = testsupport::makeTempDir() + "/absent.jpg";
    EXPECT_EQ(errorOf([&] { decodeJpegFile(file, 64); }), "Cannot open image file " + file);
}

// The caller's image is passed in again for the next face. A vector that already has the needed
// size keeps its memory, so equal data pointers show that nothing was allocated anew.
TEST(JpegDecoder, FacesOfOneSizeReuseOneBufferWithoutReallocating) {
    std::string directory = testsupport::makeTempDir();
    writeSolidJpeg(directory + "/red.jpg", 32, 32, {255, 0, 0});
    writeSolidJpeg(directory + "/blue.jpg", 32, 32, {0, 0, 255});
    TDecodedImage image;
    decodeJpegFile(directory + "/red.jpg", 64, 3, image);
    const unsigned char* buffer = image.pixels.data();
    // A row has 32 * 3 = 96 bytes, so index 95 is the blue byte of its last pixel.
    EXPECT_NEAR(image.row(31)[95], 0, 4) << "blue of the red face's last pixel";
    decodeJpegFile(directory + "/blue.jpg", 64, 3, image);
    EXPECT_EQ(image.pixels.data(), buffer) << "the second face of the same size decodes into the same buffer";
    EXPECT_NEAR(image.row(31)[95], 255, 4) << "blue of the blue face's last pixel";
    EXPECT_NEAR(image.row(0)[0], 0, 4) << "red of the blue face's first pixel: no pixel left from the first face";
}

// The text is libjpeg's own, passed on unchanged. 0x47 and 0x49 are the letters G and I, found
// where a JPEG has its start marker.
TEST(JpegDecoder, HeaderFactsOfADamagedHeaderAreAnErrorWithTheDecodersWords) {
    EXPECT_EQ(errorOf([] { readJpegFacts("GIF89a and so on"); }), "Not a JPEG file: starts with 0x47 0x49");
    EXPECT_EQ(errorOf([] { readJpegFacts(""); }), "Empty input file");
}

TEST(ImageFile, ReservedRoomLetsAlphaBeAddedWithoutReallocating) {
    std::string file = testsupport::makeTempDir() + "/room.jpg";
    writeSolidJpeg(file, 40, 10, {255, 0, 0});
    // The last argument reserves room for four bytes a pixel while the image still has three: 1200
    // bytes are in use and at least 1600 are reserved. Without the room, adding the alpha would
    // have to move the pixels to a new buffer.
    TDecodedImage image = decodeImageFile(file, 1024, 4);
    ASSERT_EQ(image.bytesPerPixel, 3);
    EXPECT_GE(image.pixels.capacity(), 40u * 10u * 4u);
    const unsigned char* before = image.pixels.data();
    // Widening in one buffer has to run from the last pixel back. Going forwards, pixel 1 would
    // move from bytes 3 to 5 to bytes 4 to 7 and overwrite the start of pixel 2, at byte 6, before
    // it was read.
    addAlphaFromBrightness(image);
    EXPECT_EQ(image.pixels.data(), before) << "the alpha is added in the same buffer";
    ASSERT_EQ(image.bytesPerPixel, 4);
    ASSERT_EQ(image.pixels.size(), 40u * 10u * 4u);
    // The last pixel of the 40 x 10 image, where a wrong pixel count or a write past the end of
    // the widened rows would show.
    const unsigned char* last = image.row(9) + 39 * 4;
    // The alpha is the integer mean of the three channels as decoded, so it is compared with the
    // decoded bytes and not with the colour written.
    EXPECT_EQ(last[3], (last[0] + last[1] + last[2]) / 3);
    EXPECT_NEAR(last[0], 255, 4);
}

// Three pixels whose alphas differ: white gives (255 + 255 + 255) / 3 = 255, black gives 0 and red
// gives (255 + 0 + 0) / 3 = 85.
TEST(DecodedImage, LayoutChangesKeepEveryPixel) {
    TDecodedImage image;
    image.width = 3;
    image.height = 1;
    image.bytesPerPixel = 3;
    image.pixels = {255, 255, 255, 0, 0, 0, 255, 0, 0};
    addAlphaFromBrightness(image);
    std::vector<unsigned char> withAlpha = {255, 255, 255, 255, 0, 0, 0, 0, 255, 0, 0, 85};
    EXPECT_EQ(image.pixels, withAlpha);
    // The alpha is lost for good here: the opaque alpha added next is 255 for each pixel, with no
    // trace of the 0 and the 85.
    dropAlpha(image);
    std::vector<unsigned char> without = {255, 255, 255, 0, 0, 0, 255, 0, 0};
    EXPECT_EQ(image.pixels, without);
    EXPECT_EQ(image.bytesPerPixel, 3);
    addOpaqueAlpha(image);
    std::vector<unsigned char> opaque = {255, 255, 255, 255, 0, 0, 0, 255, 255, 0, 0, 255};
    EXPECT_EQ(image.pixels, opaque);
    EXPECT_EQ(image.bytesPerPixel, 4);
}

// A side equal to the limit passes. Width and height are each tested alone, and a zero side is
// refused as well. Only the size is looked for in the message, so the words around it may change.
TEST(DecodedImage, SizeGuards) {
    EXPECT_NO_THROW(checkImageSize(16, 16, 16, "fits"));
    EXPECT_NE(errorOf([] { checkImageSize(17, 4, 16, "wide"); }).find("17 x 4"), std::string::npos);
    EXPECT_NE(errorOf([] { checkImageSize(4, 17, 16, "tall"); }).find("4 x 17"), std::string::npos);
    EXPECT_NE(errorOf([] { checkImageSize(0, 4, 16, "empty"); }).find("0 x 4"), std::string::npos);
    TDecodedImage huge;
    // 2000000000 * 2000000000 * 4 is 1.6e19 bytes, above the signed 64-bit maximum of about
    // 9.2e18, so a signed product would overflow. A plain vector resize would fail without naming
    // the size, which the message here has to give.
    huge.width = 2000000000;
    huge.height = 2000000000;
    huge.bytesPerPixel = 4;
    std::string message = errorOf([&] { allocatePixels(huge, "huge"); });
    EXPECT_NE(message.find("2000000000 x 2000000000"), std::string::npos) << "got: " << message;
    // The refusal leaves the image without a buffer.
    EXPECT_TRUE(huge.pixels.empty());
}

// Each source format must end as RGBA. Grey is copied to the three colours, so grey 40 with alpha
// 7 becomes 40, 40, 40, 7, and a format without alpha gets 255.
TEST(PngDecoder, ConvertsToRgbaAndReportsTransparency) {
    // Rows top first: red, green.
    struct Case {
        const char* label;
        png_uint_32 format;
        std::vector<unsigned char> pixels;
        // Whether the decoder should report transparency. It is false for the formats without
        // alpha, although their output has an alpha channel too.
        bool transparent;
        std::vector<unsigned char> topRow, bottomRow;  // first pixel of each, RGBA
    };
    const Case cases[] = {
        {"rgba", PNG_FORMAT_RGBA, {255, 0, 0, 10, 255, 0, 0, 10, 0, 255, 0, 200, 0, 255, 0, 200}, true,
         {255, 0, 0, 10}, {0, 255, 0, 200}},
        {"rgb", PNG_FORMAT_RGB, {255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255, 0}, false, {255, 0, 0, 255},
         {0, 255, 0, 255}},
        {"grey", PNG_FORMAT_GRAY, {40, 40, 180, 180}, false, {40, 40, 40, 255}, {180, 180, 180, 255}},
        {"grey with alpha", PNG_FORMAT_GA, {40, 7, 40, 7, 180, 99, 180, 99}, true, {40, 40, 40, 7},
         {180, 180, 180, 99}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<unsigned char> bytes = encodePng(2, 2, c.format, c.pixels);
        // The flag changes only the order of the rows in the buffer: with bottomFirst, row(0) is
        // the picture's lowest row.
        for (bool bottomFirst : {false, true}) {
            TDecodedImage image = decodePngMemory(bytes.data(), bytes.size(), c.label, 64, bottomFirst);
            ASSERT_EQ(image.width, 2);
            ASSERT_EQ(image.height, 2);
            ASSERT_EQ(image.bytesPerPixel, 4);
            EXPECT_EQ(image.hasTransparency, c.transparent);
            const unsigned char* first = image.row(0);
            const unsigned char* second = image.row(1);
            std::vector<unsigned char> firstPixel(first, first + 4), secondPixel(second, second + 4);
            EXPECT_EQ(firstPixel, bottomFirst ? c.bottomRow : c.topRow);
            EXPECT_EQ(secondPixel, bottomFirst ? c.topRow : c.bottomRow);
        }
    }
}

TEST(PngDecoder, PaletteWithATransparentEntryHasTransparency) {
    // Two palette entries: opaque blue, and red at alpha 0.
    std::vector<unsigned char> palette = {0, 0, 255, 255, 255, 0, 0, 0};
    // One index a pixel, top row first: blue and red, then red and blue.
    std::vector<unsigned char> indices = {0, 1, 1, 0};
    // The final 2 is the number of palette entries, of four bytes each.
    std::vector<unsigned char> bytes = encodePng(2, 2, PNG_FORMAT_RGBA_COLORMAP, indices, palette, 2);
    TDecodedImage image = decodePngMemory(bytes.data(), bytes.size(), "palette", 64, false);
    EXPECT_TRUE(image.hasTransparency);
    // A fully transparent pixel keeps its colour: the red entry stays 255, 0, 0, 0 and is not
    // cleared to black.
    std::vector<unsigned char> want = {0, 0, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255};
    EXPECT_EQ(image.pixels, want);
}

TEST(PngDecoder, DamagedOrOversizedImagesAreErrors) {
    std::vector<unsigned char> pixels(32 * 32 * 4, 128);
    std::vector<unsigned char> bytes = encodePng(32, 32, PNG_FORMAT_RGBA, pixels);

    // The file itself is intact; only the limit of 16 makes it an error. The message must give
    // both the size and the label passed in, since bytes in memory have no path to name.
    std::string message = errorOf([&] { decodePngMemory(bytes.data(), bytes.size(), "icon", 16, true); });
    EXPECT_NE(message.find("32 x 32"), std::string::npos) << "got: " << message;
    EXPECT_NE(message.find("icon"), std::string::npos) << "got: " << message;

    std::vector<unsigned char> notPng = {'n', 'o', 't', ' ', 'p', 'n', 'g'};
    message = errorOf([&] { decodePngMemory(notPng.data(), notPng.size(), "text", 64, true); });
    EXPECT_NE(message.find("text"), std::string::npos) << "got: " << message;

    // The first half still begins with the PNG signature, so unlike the text above it is taken for
    // a PNG and refused for its missing end.
    std::vector<unsigned char> cut(bytes.begin(), bytes.begin() + long(bytes.size() / 2));
    message = errorOf([&] { decodePngMemory(cut.data(), cut.size(), "cut", 64, true); });
    EXPECT_EQ(message, "cut: the file is cut short");

    EXPECT_EQ(decodePngMemory(bytes.data(), bytes.size(), "icon", 32, true).width, 32) << "decodes after errors";
}

}  // namespace
