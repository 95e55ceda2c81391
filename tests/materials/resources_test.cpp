// The overlay's PNG images compiled into the program: names, sizes, format, the lookup
// without regard to case, and that the drawing script reproduces the stored files.
#include <gtest/gtest.h>
#include <png.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include "platform/resources.h"
#include "tests/support/images/test_images.h"

namespace {

// The images are square, so one size stands for both width and height.
struct Expected {
    const char* name;
    int size;
};

// The tests look entries up by name, so their order is free. The number of entries does matter: it
// must equal the number of images compiled in, so an image added to the program needs a line here
// too.
const Expected images[] = {
    {"SGUI_bkg", 16},    {"SGUI_bkg_lit", 16}, {"folderopen", 32}, {"play_ico", 32},  {"stop_playing", 32},
    {"moving", 32},      {"not_moving", 32},   {"full_screen", 32}, {"down_ico", 64}, {"up_ico", 64},
    {"left_ico", 64},    {"right_ico", 64},    {"zoomin", 32},     {"zoomout", 32},   {"cross", 24},
    // The same drawn at twice the size, for screens of scale 1.5 and more.
    {"SGUI_bkg_2x", 32},    {"SGUI_bkg_lit_2x", 32}, {"folderopen_2x", 64}, {"play_ico_2x", 64},
    {"stop_playing_2x", 64}, {"moving_2x", 64},      {"not_moving_2x", 64}, {"full_screen_2x", 64},
    {"down_ico_2x", 128},   {"up_ico_2x", 128},      {"left_ico_2x", 128},  {"right_ico_2x", 128},
    {"zoomin_2x", 64},      {"zoomout_2x", 64},      {"cross_2x", 48},
};

// PNG stores its numbers with the highest byte first. Each byte is made unsigned before the shift,
// so that a top byte of 0x80 or more does not run into the sign bit of an int.
unsigned bigEndian(const unsigned char* bytes) {
    return unsigned(bytes[0]) << 24 | unsigned(bytes[1]) << 16 | unsigned(bytes[2]) << 8 | unsigned(bytes[3]);
}

std::filesystem::path resourceFolder() {
    // The three steps up strip the file name, then materials, then tests, which leaves the folder
    // that holds resources. Moving this file to another depth breaks the path.
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "resources";
}

TEST(Resources, EveryOverlayImageIsAnRgbaPngOfItsSize) {
    int count = 0;
    // The compiled table has no stored length; an entry with a null name ends it.
    for (const platform::EmbeddedResource* entry = platform::embeddedResources; entry->name; ++entry) ++count;
    EXPECT_EQ(count, int(std::size(images))) << "exactly the overlay's images are compiled in";
    for (const Expected& image : images) {
        SCOPED_TRACE(image.name);
        const platform::EmbeddedResource* resource = platform::findResource(image.name);
        ASSERT_NE(resource, nullptr);
        EXPECT_STREQ(resource->name, image.name);
        // A PNG starts with an 8-byte signature and a 25-byte IHDR chunk, 33 bytes together, so
        // the header reads below stay inside the data.
        ASSERT_GT(resource->size, 33u);
        const unsigned char* header = resource->data;
        const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        ASSERT_EQ(std::memcmp(header, signature, 8), 0);
        // The chunk's length takes bytes 8 to 11 and its type 12 to 15. The fields follow: width
        // at 16, height at 20, bit depth at 24, colour type at 25 and interlacing at 28.
        ASSERT_EQ(std::memcmp(header + 12, "IHDR", 4), 0);
        EXPECT_EQ(bigEndian(header + 16), unsigned(image.size)) << "width";
        EXPECT_EQ(bigEndian(header + 20), unsigned(image.size)) << "height";
        EXPECT_EQ(header[24], 8) << "8 bits per channel";
        EXPECT_EQ(header[25], 6) << "colour type RGBA";
        EXPECT_EQ(header[28], 0) << "not interlaced";

        testimages::DecodedPng decoded = testimages::decodePngRgba(resource->data, resource->size);
        ASSERT_EQ(decoded.error, "") << "libpng cannot read the image";
        const std::vector<unsigned char>& pixels = decoded.rgba;
        int opaque = 0, clear = 0;
        // Starts at 3 and steps by 4 to visit the alpha bytes alone. A partly transparent pixel
        // counts as showing something.
        for (size_t i = 3; i < pixels.size(); i += 4) {
            opaque += pixels[i] > 0;
            clear += pixels[i] == 0;
        }
        EXPECT_GT(opaque, 0) << "the image shows something";
        EXPECT_GT(clear, 0) << "the image has a transparent margin";
    }
}

TEST(Resources, BackgroundsAreNinePatchesWithTheirRimAndInside) {
    // The 2x images hold the same nine-patch at twice the texels: the outer quarter is the
    // border at either size.
    struct Case {
        const char* name;
        int scale;
        int rimGrey, rimAlpha, insideAlpha;
    };
    const Case cases[] = {{"SGUI_bkg", 1, 64, 107, 67},
                          {"SGUI_bkg_lit", 1, 201, 238, 135},
                          {"SGUI_bkg_2x", 2, 64, 107, 67},
                          {"SGUI_bkg_lit_2x", 2, 201, 238, 135}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::EmbeddedResource* resource = platform::findResource(c.name);
        ASSERT_NE(resource, nullptr);
        testimages::DecodedPng decoded = testimages::decodePngRgba(resource->data, resource->size);
        ASSERT_EQ(decoded.error, "") << "libpng cannot read the image";
        // At scale 1 the image is 16 wide with a border of 4, so the inside runs from 4 to 11. At
        // scale 2 it is 32 with a border of 8, and the inside runs from 8 to 23.
        const int size = 16 * c.scale, border = 4 * c.scale;
        ASSERT_EQ(decoded.width, size);
        ASSERT_EQ(decoded.height, size);
        const std::vector<unsigned char>& pixels = decoded.rgba;
        // Gives the four RGBA bytes of a pixel without a range check, so it relies on the width
        // and height asserted above.
        auto at = [&](int x, int y) { return &pixels[size_t(y * size + x) * 4]; };
        int strongest = 0;
        for (int i = 0; i < size; ++i) {
            // Checks the outermost rows at the top and columns at the left: one of each at scale
            // 1, two at scale 2.
            for (int margin = 0; margin < c.scale; ++margin) {
                EXPECT_EQ(at(i, margin)[3], 0) << "transparent margin";
                EXPECT_EQ(at(margin, i)[3], 0) << "transparent margin";
            }
            // The rim is sampled along row 2, or row 4 at twice the size. The strongest alpha of
            // the whole row is kept, since the row also crosses the transparent margin at its
            // ends.
            strongest = std::max(strongest, int(at(i, 2 * c.scale)[3]));
        }
        EXPECT_EQ(strongest, c.rimAlpha) << "rim alpha peaks at its value";
        EXPECT_EQ(at(size / 2, 2 * c.scale)[0], c.rimGrey) << "rim colour";
        for (int y = border; y < size - border; ++y) {
            for (int x = border; x < size - border; ++x) {
                const unsigned char* p = at(x, y);
                ASSERT_EQ(p[3], c.insideAlpha) << "flat inside at " << x << ", " << y;
                // The bytes add up as ints, so the sum is 0 only when all three channels are.
                ASSERT_EQ(p[0] + p[1] + p[2], 0) << "black inside at " << x << ", " << y;
            }
        }
        // A nine-patch stretches the middle of its edges, so any change along them would smear.
        // Each middle column of the top border is compared with the first one, column 4 at scale
        // 1.
        for (int x = border; x < size - border; ++x) {
            for (int y = 0; y < border; ++y) {
                ASSERT_EQ(std::memcmp(at(x, y), at(border, y), 4), 0) << "border edge is constant along its length";
            }
        }
    }
}

TEST(Resources, LookupIgnoresLetterCase) {
    const platform::EmbeddedResource* stored = platform::findResource("SGUI_bkg");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(platform::findResource("SGUI_BKG"), stored);
    EXPECT_EQ(platform::findResource("sgui_bkg"), stored);
    // This longer name belongs to an image of its own, so it must not resolve to the shorter one.
    EXPECT_NE(platform::findResource("sgui_bkg_LIT"), stored);
    EXPECT_EQ(platform::findResource("SGUI_bk"), nullptr) << "a prefix is not a match";
    EXPECT_EQ(platform::findResource("SGUI_bkg_"), nullptr) << "a longer name is not a match";
    EXPECT_EQ(platform::findResource(""), nullptr);
    EXPECT_EQ(platform::findResource("SGUI_bkg.png"), nullptr) << "names have no extension";
}

TEST(Resources, CompiledImagesAreTheStoredFiles) {
    for (const Expected& image : images) {
        SCOPED_TRACE(image.name);
        // The name is used as the file name exactly as written in the table, so its letter case
        // matters here on a case-sensitive file system, although the lookup ignores it.
        std::vector<unsigned char> file = testimages::readBytes((resourceFolder() / (std::string(image.name) + ".png")).string());
        const platform::EmbeddedResource* resource = platform::findResource(image.name);
        ASSERT_NE(resource, nullptr);
        // Compares length and bytes, so an image changed on disk without rebuilding the program
        // fails here.
        EXPECT_EQ(file, std::vector<unsigned char>(resource->data, resource->data + resource->size));
    }
}

TEST(Resources, DrawingScriptReproducesTheStoredFilesExactly) {
    std::filesystem::path script = resourceFolder() / "draw_images.py";
    // Checked first, so that a missing script is not mistaken for images that differ.
    ASSERT_TRUE(std::filesystem::exists(script));
    // The quotes keep a path with spaces in one piece. The script is started directly, without
    // naming an interpreter, so the system must be able to run it as a program.
    std::string command = "\"" + script.string() + "\" --check";
    int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << "running " << command << " must redraw every image byte for byte";
}

}  // namespace
