// The size table reader shared by the viewer's loader, the panorama tool and the fuzz targets:
// what it says of each face (size, offset, inside the file) for sound and broken tables, and that
// the stream reader the loader uses accepts exactly the tables the facts call valid.
#include "core/panoramatable.h"
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string table(const std::vector<int32_t>& sizes) {
    std::string bytes;
    for (int32_t size : sizes)
        for (int shift = 0; shift < 32; shift += 8) bytes += char((uint32_t(size) >> shift) & 0xFF);
    return bytes;
}

TEST(PanoramaTable, FactsOfSoundAndBrokenTables) {
    struct Case {
        const char* label;
        std::string bytes;
        bool complete, valid;
        std::vector<int64_t> offsets;  // when complete
        std::vector<bool> backed;      // when complete
        int firstNegative;
        int64_t trailing;
    };
    const std::vector<int32_t> sound = {3, 0, 5, 1, 2, 4};  // 15 bytes of images
    const Case cases[] = {
        {"exactly filled", table(sound) + std::string(15, 'x'), true, true, {24, 27, 27, 32, 33, 35},
         {true, true, true, true, true, true}, -1, 0},
        {"two bytes after the last image", table(sound) + std::string(17, 'x'), true, true,
         {24, 27, 27, 32, 33, 35}, {true, true, true, true, true, true}, -1, 2},
        {"the last image one byte short", table(sound) + std::string(14, 'x'), true, false,
         {24, 27, 27, 32, 33, 35}, {true, true, true, true, true, false}, -1, 0},
        {"a size past the end, later ones still placed", table({3, 100, 1, 1, 1, 1}) + std::string(7, 'x'), true,
         false, {24, 27, 127, 128, 129, 130}, {true, false, false, false, false, false}, -1, 0},
        {"a negative size leaves the later faces unplaced", table({2, -1, 1, 1, 1, 1}) + std::string(8, 'x'), true,
         false, {24, 26, -1, -1, -1, -1}, {true, false, false, false, false, false}, 1, 0},
        {"sizes whose 32-bit sum wraps", table({0x7FFFFFFF, 0x7FFFFFFF, 2, 0, 0, 0}) + "xx", true, false,
         {24, 24 + 0x7FFFFFFFLL, 24 + 2 * 0x7FFFFFFFLL, 26 + 2 * 0x7FFFFFFFLL, 26 + 2 * 0x7FFFFFFFLL,
          26 + 2 * 0x7FFFFFFFLL},
         {false, false, false, false, false, false}, -1, 0},
        {"shorter than the table", table(sound).substr(0, 23), false, false, {}, {}, -1, 0},
        {"empty", "", false, false, {}, {}, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PanoramaTable got = panoramaTableOf(c.bytes);
        EXPECT_EQ(got.fileSize, int64_t(c.bytes.size()));
        EXPECT_EQ(got.complete, c.complete);
        EXPECT_EQ(got.valid(), c.valid);
        EXPECT_EQ(got.trailingBytes(), c.trailing);
        if (c.complete) {
            EXPECT_EQ(std::vector<int64_t>(got.offsets.begin(), got.offsets.end()), c.offsets);
            EXPECT_EQ(std::vector<bool>(got.backed.begin(), got.backed.end()), c.backed);
            EXPECT_EQ(got.firstNegative, c.firstNegative);
        }
        // The loader's stream reader agrees, and on success stands at the first image.
        std::istringstream in(c.bytes);
        PanoramaSizes sizes{};
        EXPECT_EQ(readPanoramaTable(in, sizes), c.valid);
        if (c.valid) {
            EXPECT_EQ(sizes, got.sizes);
            EXPECT_EQ(in.tellg(), std::streamoff(panoramaTableBytes));
        }
    }
}

}  // namespace
