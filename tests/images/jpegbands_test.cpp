// Decoding a JPEG file in bands of rows: the rows equal a whole decode's, every band is told,
// the reduced scales give libjpeg's sizes, and a file cut short is refused with its sentence.
#include <gtest/gtest.h>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>
#include "images/jpegdecoder.h"
#include "tests/support/core/temp_dir.h"
#include "tests/support/images/test_images.h"

namespace {

std::string writePicture(const std::string& directory) {
    std::string path = directory + "picture.jpg";
    testimages::writeJpeg(path, 700, 350, [](int x, int y) {
        return testimages::Rgb{(x * 7) % 256, (y * 5) % 256, (x + y) % 256};
    });
    return path;
}

TEST(JpegBands, RowsEqualTheWholeDecodeAndEveryBandIsTold) {
    std::string path = writePicture(testsupport::makeTempDir() + "/");
    TDecodedImage whole = decodeJpegFile(path, 16384);
    std::vector<unsigned char> pixels;
    std::vector<int> told;
    decodeJpegFileInBands(
        path, 1, 16384,
        [&](int width, int height) {
            EXPECT_EQ(width, 700);
            EXPECT_EQ(height, 350);
            pixels.resize(size_t(width) * size_t(height) * 3);
            return pixels.data();
        },
        [&](int rows) { told.push_back(rows); });
    EXPECT_EQ(pixels, whole.pixels);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), 350);
    for (size_t i = 1; i < told.size(); ++i) EXPECT_GT(told[i], told[i - 1]) << "band " << i;
}

TEST(JpegBands, ReducedScalesGiveLibjpegsSizes) {
    std::string path = writePicture(testsupport::makeTempDir() + "/");
    struct Case {
        int denominator, width, height;
    } cases[] = {{2, 350, 175}, {4, 175, 88}, {8, 88, 44}};
    for (const Case& c : cases) {
        int width = 0, height = 0;
        std::vector<unsigned char> pixels;
        decodeJpegFileInBands(
            path, c.denominator, 16384,
            [&](int w, int h) {
                width = w;
                height = h;
                pixels.resize(size_t(w) * size_t(h) * 3);
                return pixels.data();
            },
            [](int) {});
        EXPECT_EQ(width, c.width) << "1/" << c.denominator;
        EXPECT_EQ(height, c.height) << "1/" << c.denominator;
    }
    EXPECT_THROW(decodeJpegFileInBands(path, 3, 16384, [](int, int) { return nullptr; }, [](int) {}),
                 std::invalid_argument);
}

TEST(JpegBands, AFileCutShortIsRefusedWithItsSentence) {
    std::string directory = testsupport::makeTempDir() + "/";
    std::string path = writePicture(directory);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string truncated = directory + "truncated.jpg";
    std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 3);
    std::vector<unsigned char> pixels;
    try {
        decodeJpegFileInBands(
            truncated, 1, 16384,
            [&](int w, int h) {
                pixels.resize(size_t(w) * size_t(h) * 3);
                return pixels.data();
            },
            [](int) {});
        ADD_FAILURE() << "expected the file cut short to be refused";
    } catch (const std::runtime_error& error) {
        std::string expected = "JPEG error in " + truncated + ": the file is cut short: its data ends before row ";
        EXPECT_EQ(std::string(error.what()).substr(0, expected.size()), expected) << "got " << error.what();
    }
    // A stop asked for by the caller ends the decode with the caller's exception.
    EXPECT_THROW(decodeJpegFileInBands(
                     path, 1, 16384,
                     [&](int w, int h) {
                         pixels.resize(size_t(w) * size_t(h) * 3);
                         return pixels.data();
                     },
                     [](int) { throw std::logic_error("stop"); }),
                 std::logic_error);
}

}  // namespace
