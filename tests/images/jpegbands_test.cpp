// Decoding a JPEG file in bands of rows: the rows equal a whole decode's, every band is told,
// the reduced scales give libjpeg's sizes, and a file cut short (or ended by an early end-of-image
// marker) is refused with its sentence, naming the row where its data really ends.
#include <gtest/gtest.h>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>
#include "images/jpegdecoder.h"
#include "images/jpegencoder.h"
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

// A picture with detail in every block, so that its data runs evenly from top to bottom.
std::vector<uint8_t> detailedPixels(int width, int height) {
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 3];
            pixel[0] = uint8_t((x * x + y * 7) % 251);
            pixel[1] = uint8_t((x * 13 + y * y) % 241);
            pixel[2] = uint8_t(((x ^ y) * 5) % 256);
        }
    return pixels;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Decodes `path` in bands at 1/`denominator` and returns what it was refused with ("" when not).
std::string bandsRefusal(const std::string& path, int denominator) {
    std::vector<unsigned char> pixels;
    try {
        decodeJpegFileInBands(
            path, denominator, 16384,
            [&](int w, int h) {
                pixels.resize(size_t(w) * size_t(h) * 3);
                return pixels.data();
            },
            [](int) {});
    } catch (const JpegCutShort& error) {
        return error.what();
    }
    return "";
}

// The first row of the padded decode of `cut` that differs from the whole picture's: where its
// data really ends, seen in the pixels.
int firstDifferingRow(const TDecodedImage& whole, const std::string& cut) {
    TDecodedImage padded = decodeJpegFile(cut, 16384);
    const size_t rowBytes = size_t(whole.width) * 3;
    for (int y = 0; y < whole.height; ++y)
        if (!std::equal(whole.row(y), whole.row(y) + rowBytes, padded.row(y))) return y;
    return whole.height;
}

// The row named in "... its data ends before row N of M", or -1.
int namedRow(const std::string& message, int height) {
    const std::string before = "its data ends before row ", after = " of " + std::to_string(height);
    size_t at = message.find(before);
    if (at == std::string::npos || message.size() < after.size() ||
        message.compare(message.size() - after.size(), after.size(), after) != 0)
        return -1;
    return std::stoi(message.substr(at + before.size()));
}

TEST(JpegBands, AFileCutShortNamesTheRowWhereItsDataReallyEnds) {
    const std::string directory = testsupport::makeTempDir() + "/";
    const int width = 1024, height = 512;
    const std::string good = directory + "good.jpg";
    {
        std::ofstream(good, std::ios::binary) << encodeJpeg(detailedPixels(width, height), width, height, 90);
    }
    const std::string bytes = readAll(good);
    const TDecodedImage whole = decodeJpegFile(good, 16384);
    // Cut at a share of the bytes, or ended there by an end-of-image marker.
    struct Case {
        int percent;
        bool endMarker;
    } cases[] = {{30, false}, {49, false}, {75, false}, {98, false}, {40, true}, {90, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.percent) + " %" + (c.endMarker ? " and an end-of-image marker" : ""));
        const std::string cut = directory + "cut.jpg";
        {
            std::ofstream(cut, std::ios::binary)
                << bytes.substr(0, bytes.size() * size_t(c.percent) / 100) + (c.endMarker ? "\xFF\xD9" : "");
        }
        const int real = firstDifferingRow(whole, cut);
        ASSERT_LT(real, height) << "the cut must lose rows";
        // At every scale the row is the same, counted in the full picture, at most one row of
        // blocks (16 rows of a picture with colour at half resolution) above the first row that
        // differs. It may be one below it: the full-size decode smooths the colour of a block
        // row's last pixel row with the row of blocks beneath, whose data is the first missing.
        std::vector<int> rows;
        for (int denominator : {1, 2, 8}) {
            SCOPED_TRACE("at 1/" + std::to_string(denominator));
            const std::string message = bandsRefusal(cut, denominator);
            const std::string start = "JPEG error in " + cut + ": the file is cut short: its data ends before row ";
            ASSERT_EQ(message.substr(0, start.size()), start) << "got \"" << message << "\"";
            const int row = namedRow(message, height);
            rows.push_back(row);
            EXPECT_LE(row, real + 1) << "expected at most the first differing row " << real << ", got " << message;
            EXPECT_GE(row, real - 16) << "expected within 16 rows of the first differing row " << real << ", got "
                                      << message;
        }
        // The check without pixels finds the same row.
        try {
            checkJpegDecodes(readAll(cut), 16384, 1);
            ADD_FAILURE() << "expected the check to refuse the file";
        } catch (const JpegCutShort& error) {
            EXPECT_EQ(error.height, height);
            EXPECT_LE(error.row, real + 1);
            EXPECT_GE(error.row, real - 16) << "first differing row " << real;
            rows.push_back(error.row);
        }
        for (size_t i = 1; i < rows.size(); ++i)
            EXPECT_EQ(rows[i], rows[0]) << "the row at 1/1, 1/2, 1/8 and in the check without pixels";
    }
    EXPECT_EQ(bandsRefusal(good, 1), "") << "the whole file decodes";
    EXPECT_EQ(checkJpegDecodes(bytes, 16384, 1), 0);
    // A file that lacks only its end-of-image marker holds all its data: it decodes, every row
    // as the whole file's.
    const std::string unmarked = directory + "unmarked.jpg";
    {
        std::ofstream(unmarked, std::ios::binary) << bytes.substr(0, bytes.size() - 2);
    }
    EXPECT_EQ(bandsRefusal(unmarked, 1), "") << "only the final marker is missing";
    EXPECT_EQ(firstDifferingRow(whole, unmarked), height);
    EXPECT_NO_THROW(checkJpegDecodes(bytes.substr(0, bytes.size() - 2), 16384, 1));
}

TEST(JpegBands, AProgressiveFileCutShortIsRefusedWithoutARow) {
    const std::string directory = testsupport::makeTempDir() + "/";
    const int width = 512, height = 256;
    const std::string bytes = encodeJpeg(detailedPixels(width, height), width, height, 90, false, true);
    struct Case {
        int percent;
        bool endMarker;
    } cases[] = {{10, false}, {60, false}, {98, false}, {50, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.percent) + " %" + (c.endMarker ? " and an end-of-image marker" : ""));
        const std::string cut = directory + "cut.jpg";
        {
            std::ofstream(cut, std::ios::binary)
                << bytes.substr(0, bytes.size() * size_t(c.percent) / 100) + (c.endMarker ? "\xFF\xD9" : "");
        }
        EXPECT_EQ(bandsRefusal(cut, 1), "JPEG error in " + cut + ": the file is cut short");
    }
}

TEST(JpegBands, AHugeDeclaredSizeWithAnEarlyEndMarkerIsRefusedAtOnce) {
    // A few hundred bytes whose header claims 65500 x 32750 pixels: far fewer bytes than so many
    // blocks need, which the decode says from the header, before any band, instead of padding
    // the rest with grey.
    const std::string directory = testsupport::makeTempDir() + "/";
    std::string bytes = encodeJpeg(detailedPixels(64, 32), 64, 32, 80);
    size_t frame = bytes.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    bytes[frame + 5] = char(32750 >> 8);
    bytes[frame + 6] = char(32750 & 0xFF);
    bytes[frame + 7] = char(65500 >> 8);
    bytes[frame + 8] = char(65500 & 0xFF);
    const std::string path = directory + "huge.jpg";
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    int bands = 0;
    std::vector<unsigned char> pixels;
    try {
        decodeJpegFileInBands(
            path, 8, 65500,
            [&](int w, int h) {
                pixels.resize(size_t(w) * size_t(h) * 3);
                return pixels.data();
            },
            [&](int) { ++bands; });
        ADD_FAILURE() << "expected the file to be refused";
    } catch (const std::runtime_error& error) {
        const std::string expected = "JPEG error in " + path + ": it is damaged: its header declares 65500 × 32750 "
                                     "pixels, which take at least 1023 KiB of data, and it holds 1.8 KiB";
        EXPECT_EQ(std::string(error.what()), expected);
    }
    EXPECT_EQ(bands, 0) << "no band of grey rows is handed over";
    EXPECT_TRUE(pixels.empty()) << "expected nothing set aside for its pixels";
}

}  // namespace
