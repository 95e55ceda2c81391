// Images in memory decoded by the decoder their first bytes name: JPEG, PNG of 8 and 16 bits,
// TIFF of 8 and 16 bits in strips and in tiles, each against the picture it was made from;
// other formats refused by name; and the JPEG decoder's reduced scales.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <zlib.h>
#include "images/imagefile.h"
#include "images/jpegdecoder.h"
#include "images/jpegencoder.h"
#include "images/pngimage.h"
#include "tests/support/core/temp_dir.h"
#include "tests/support/images/image_files.h"

namespace {

constexpr int width = 48, height = 24;

// A picture with gradients in every channel, so that a swapped channel, a flipped row order or
// a brightness change shows.
std::vector<uint8_t> picture() {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The factors suit the 48 x 24 size, so no channel wraps around: red reaches 47 * 5 =
            // 235, green 23 * 10 = 230, and blue falls to 255 - 94 - 69 = 92. A larger picture
            // would need smaller factors to keep its gradients smooth.
            pixels.push_back(uint8_t(x * 5));
            pixels.push_back(uint8_t(y * 10));
            pixels.push_back(uint8_t(255 - x * 2 - y * 3));
        }
    return pixels;
}

TEST(ImageBytes, EachFormatAndDepthDecodesToThePicture) {
    std::vector<uint8_t> pixels = picture();
    struct Case {
        const char* name;
        std::string bytes;
        const char* format;
        int tolerance;  // JPEG loses a little; the others keep every level
    };
    // The JPEG is encoded at full colour resolution, which keeps its loss within 8 levels. The
    // 16-bit files have a tolerance of 0, so widening each level to 16 bits and reducing it again
    // in the decoder must give back the same byte.
    const Case cases[] = {
        {"JPEG", encodeJpeg(pixels, width, height, 98, true), "JPEG", 8},
        {"PNG 8-bit", encodePng(pixels, width, height, 3), "PNG", 0},
        {"PNG 16-bit", testsupport::png16(pixels, width, height), "PNG", 0},
        {"TIFF 8-bit strips", testsupport::tiff(pixels, width, height, 8, false), "TIFF", 0},
        {"TIFF 16-bit strips", testsupport::tiff(pixels, width, height, 16, false), "TIFF", 0},
        {"TIFF 8-bit tiles", testsupport::tiff(pixels, width, height, 8, true), "TIFF", 0},
        {"TIFF 16-bit tiles", testsupport::tiff(pixels, width, height, 16, true), "TIFF", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(imageFormatOf(c.bytes), c.format);
        TDecodedImage image;
        // An exception is recorded as a failure of this format alone, and the loop goes on to the
        // next one. The ASSERT lines further down are stricter: they leave the whole test.
        try {
            image = decodeImageBytes(c.bytes, "picture", 1000);
        } catch (const std::exception& error) {
            ADD_FAILURE() << "expected a decoded image, got: " << error.what();
            continue;
        }
        ASSERT_EQ(image.width, width);
        ASSERT_EQ(image.height, height);
        ASSERT_EQ(image.bytesPerPixel, 3);
        ASSERT_EQ(image.pixels.size(), pixels.size());
        int worst = 0;
        size_t worstAt = 0;
        for (size_t i = 0; i < pixels.size(); ++i) {
            int difference = std::abs(int(image.pixels[i]) - int(pixels[i]));
            // The comma joins both assignments under the one condition, so the position moves only
            // with a new maximum and the first of several equal differences is kept. Byte 150, for
            // example, is pixel 50, which is the red of x = 2, y = 1.
            if (difference > worst) worst = difference, worstAt = i;
        }
        EXPECT_LE(worst, c.tolerance) << "at byte " << worstAt << ": expected " << int(pixels[worstAt]) << ", got "
                                      << int(image.pixels[worstAt]);
    }
}

TEST(ImageBytes, OtherFormatsAreRefusedByName) {
    struct Case {
        std::string bytes, message;
    };
    // Signatures with zero bytes inside are built with an explicit length, because a string made
    // from a plain literal ends at its first zero: the RIFF case would shrink from 16 bytes to 5
    // and lose its WEBP mark.
    const Case cases[] = {
        {std::string("GIF89a") + std::string(20, '\0'), "in.img: is a GIF image; JPEG, PNG and TIFF images are read"},
        {std::string("BM") + std::string(60, '\0'), "in.img: is a BMP image; JPEG, PNG and TIFF images are read"},
        {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "in.img: is a WebP image"},
        {std::string("v/1\x01", 4) + std::string(20, '\0'), "in.img: is a OpenEXR image"},
        {"#?RADIANCE\n", "in.img: is a Radiance HDR image"},
        {"just some text", "in.img: not a JPEG, PNG or TIFF image"},
        {"", "in.img: not a JPEG, PNG or TIFF image"},
        {std::string("II*\0", 4) + "broken", "in.img: the file is cut short"},
        {std::string("\x89PNG\r\n\x1A\n", 8) + "broken", "in.img: the file is cut short"},
        {std::string("\xFF\xD8\xFF", 3) + "broken", "JPEG error in in.img"},
    };
    for (const Case& c : cases) {
        try {
            decodeImageBytes(c.bytes, "in.img", 1000);
            ADD_FAILURE() << "expected \"" << c.message << "\", got a decoded image";
        } catch (const std::runtime_error& error) {
            // The expected text may stand anywhere in the message, so a case can list just the
            // part that matters; the JPEG case leaves out the reason that follows the name.
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                << "expected \"" << c.message << "\", got \"" << error.what() << "\"";
        }
    }
}

TEST(ImageBytes, ABrokenPngOrTiffIsOneSentenceWithoutTheLibrarysWords) {
    std::vector<uint8_t> pixels = picture();
    const std::string png = encodePng(pixels, width, height, 3);
    const std::string tiff = testsupport::directoryFirstTiff(pixels, width, height);
    // The undamaged TIFF must decode exactly first; otherwise the refusals below could come from
    // the way it was built instead of from the damage done to it.
    ASSERT_EQ(decodeImageBytes(tiff, "whole.tif", 1000).pixels, pixels) << "the hand-made TIFF decodes";
    std::string damagedPng = png;
    // Four bytes of chunk name and 16 of data are skipped. XOR with a nonzero value changes the
    // byte whatever it held, which an assignment could not promise.
    damagedPng[png.find("IDAT") + 20] ^= 0x55;  // inside the compressed pixels
    std::string hugePng = png;
    // IHDR claims 60000 x 30000 pixels (its checksum made to match) over the pixels of a small
    // picture: decoded a row at a time, its data runs out at the first rows, without 7 GB set
    // aside first.
    const uint32_t hugeWidth = 60000, hugeHeight = 30000;
    // A PNG starts with 8 signature bytes, a 4-byte length and the name IHDR, so the width lies at
    // 16 to 19 and the height at 20 to 23, highest byte first. 60000 is written as 00 00 EA 60.
    for (int i = 0; i < 4; ++i) {
        hugePng[size_t(16 + i)] = char((hugeWidth >> (24 - 8 * i)) & 0xFF);
        hugePng[size_t(20 + i)] = char((hugeHeight >> (24 - 8 * i)) & 0xFF);
    }
    // A chunk's checksum covers its name and data but not its length: 4 + 13 = 17 bytes from
    // offset 12, with the result stored right after them at 29. With a stale checksum the file
    // could be refused for that instead of for its missing rows.
    uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(hugePng.data() + 12), 17));
    for (int i = 0; i < 4; ++i) hugePng[size_t(29 + i)] = char((crc >> (24 - 8 * i)) & 0xFF);
    std::string damagedTiff = tiff;
    // The TIFF header takes 8 bytes, so a directory placed first begins here with its two-byte
    // count. Read low byte first, FF 7F is 32767 entries, which at 12 bytes each need 393204
    // bytes.
    damagedTiff[8] = char(0xFF);  // the directory's entry count runs past the file
    damagedTiff[9] = char(0x7F);
    struct Case {
        const char* name;
        std::string bytes, sentence;
    } cases[] = {
        {"a PNG cut in its pixels", png.substr(0, png.size() * 6 / 10), "x: the file is cut short"},
        {"a PNG whose pixels are damaged", damagedPng, "x: its data is damaged: its compressed pixels do not unpack"},
        {"a PNG of 60000 x 30000 pixels", hugePng, "x: the file is cut short"},
        {"a TIFF cut in its strip", tiff.substr(0, tiff.size() / 2), "x: the file is cut short"},
        {"a TIFF cut in its directory", tiff.substr(0, 40), "x: the file is cut short"},
        {"a TIFF whose directory is damaged", damagedTiff, "x: its data is damaged"},
    };
    for (const Case& c : cases) {
        try {
            // The limit lies above 60000, so the huge PNG passes the size check and has to fail on
            // its data.
            decodeImageBytes(c.bytes, "x", 65500);
            ADD_FAILURE() << c.name << ": expected \"" << c.sentence << "\", got a picture";
        } catch (const std::runtime_error& error) {
            // The whole message is compared, so a library's own words added before or after the
            // sentence would fail the case.
            EXPECT_EQ(std::string(error.what()), c.sentence) << c.name;
        }
    }
}

TEST(ImageBytes, ASideAboveTheLimitIsRefusedForEachFormat) {
    std::vector<uint8_t> pixels = picture();
    for (const std::string& bytes : {encodePng(pixels, width, height, 3), testsupport::tiff(pixels, width, height, 8, false)}) {
        try {
            // A limit of 40 lies between the height of 24 and the width of 48: one side over it is
            // enough for a refusal.
            decodeImageBytes(bytes, "big.img", 40);
            ADD_FAILURE() << "expected a refusal of 48 pixels against a limit of 40";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("big.img"), std::string::npos) << error.what();
        }
    }
}

TEST(JpegScale, DecodesAtTheSmallestScaleThatHoldsTheAskedSize) {
    std::vector<uint8_t> pixels(size_t(200) * 120 * 3, 90);
    std::string jpeg = encodeJpeg(pixels, 200, 120, 90);
    struct Case {
        // Both sides must reach atLeast, so the shorter one decides: an eighth of 200 x 120 is 25
        // x 15, which serves 15 but not 16. Zero asks for full size, and a request larger than the
        // picture gets full size too, not an enlargement.
        int atLeast, width, height;
    };
    // libjpeg's output side is the declared side divided by the scale's denominator, rounded up.
    const Case cases[] = {{0, 200, 120}, {1, 25, 15}, {15, 25, 15}, {16, 50, 30}, {30, 50, 30},
                          {31, 100, 60}, {60, 100, 60}, {61, 200, 120}, {500, 200, 120}};
    for (const Case& c : cases) {
        TDecodedImage image = decodeJpegBytes(jpeg, 1000, c.atLeast);
        EXPECT_EQ(image.width, c.width) << "at least " << c.atLeast;
        EXPECT_EQ(image.height, c.height) << "at least " << c.atLeast;
        EXPECT_EQ(image.pixels.size(), size_t(c.width) * c.height * 3);
        // The picture is one flat grey, so averaging pixels at a reduced scale leaves its level
        // alone and the middle byte can be checked whichever channel it falls in.
        EXPECT_NEAR(image.pixels[image.pixels.size() / 2], 90, 2) << "at least " << c.atLeast;
        EXPECT_EQ(checkJpegDecodes(jpeg, 1000, c.atLeast), 0);
    }
}

}  // namespace

namespace {

TEST(JpegStarts, RefusesWhatFailsBeforeTheRowsAndPassesAGoodImage) {
    std::vector<uint8_t> pixels(size_t(64) * 32 * 3, 90);
    std::string good = encodeJpeg(pixels, 64, 32, 90), progressive = encodeJpeg(pixels, 64, 32, 90, false, true);
    EXPECT_NO_THROW(checkJpegStarts(good, 100));
    EXPECT_NO_THROW(checkJpegStarts(progressive, 100));
    struct Case {
        const char* name;
        std::string bytes;
        int maxSide;
    };
    // The last case reuses the good bytes with a limit one below their width of 64, so the limit
    // alone makes the difference from the call that passed above.
    const Case cases[] = {
        {"empty", "", 100},
        {"text", "not an image", 100},
        {"ends inside the header", good.substr(0, 40), 100},
        {"a side above the limit", good, 63},
    };
    for (const Case& c : cases) {
        try {
            checkJpegStarts(c.bytes, c.maxSide);
            ADD_FAILURE() << c.name << ": expected an error, got none";
        } catch (const std::runtime_error& error) {
            // Wording is left open here: a refusal needs only to be a std::runtime_error with some
            // text. An exception of another type would escape the handler and fail the test.
            EXPECT_STRNE(error.what(), "") << c.name;
        }
    }
}

}  // namespace
