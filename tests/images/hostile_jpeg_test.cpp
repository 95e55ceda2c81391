// JPEG files built to hurt the decoder, from the committed seed corpus: each is either
// decoded into an image of its declared size or refused with a std::runtime_error whose
// message says why; none may take unbounded time or memory.
#include <gtest/gtest.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include "images/jpegdecoder.h"

namespace {

namespace fs = std::filesystem;

const fs::path seedDirectory = fs::path(__FILE__).parent_path().parent_path() / "corpus" / "seeds" / "jpeg";

// The limit of Mesa's software renderer, which the viewer meets on the test machines.
constexpr int maxSide = 16384;

std::string errorOf(const std::string& name) {
    try {
        decodeJpegFile((seedDirectory / name).string(), maxSide);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

TEST(HostileJpeg, RefusedFilesSayWhy) {
    struct Case {
        const char* file;
        const char* reason;
    };
    const Case cases[] = {
        // Each extra scan of a progressive file is another pass over every block.
        {"many_scans.jpg", "more than 500 scans"},
        {"precision_12.jpg", "precision 12"},
        {"size_65535.jpg", "65500"},
        {"truncated_header.jpg", "missing SOS"},
        {"not_a_jpeg.png", "Not a JPEG file"},
    };
    for (const Case& c : cases) {
        std::string message = errorOf(c.file);
        EXPECT_NE(message.find(c.reason), std::string::npos) << c.file << ": expected \"" << c.reason << "\", got \""
                                                              << message << "\"";
    }
}

TEST(HostileJpeg, AProgressiveImageThatNeedsTooMuchWorkingMemoryIsRefusedBeforeItIsDecoded) {
    // A few hundred bytes declaring 16384 x 16384 progressive pixels: gathering the
    // coefficients would take 1.5 GiB.
    std::string bytes;
    {
        std::ifstream in(seedDirectory / "progressive.jpg", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    size_t frame = bytes.find("\xFF\xC2");
    ASSERT_NE(frame, std::string::npos) << "no progressive frame header in the seed";
    for (size_t offset : {frame + 5, frame + 7}) {
        bytes[offset] = char(0x40);
        bytes[offset + 1] = char(0x00);
    }
    fs::path file = fs::temp_directory_path() / ("skylumen-huge-progressive-" + std::to_string(::getpid()) + ".jpg");
    {
        std::ofstream out(file, std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    std::string message;
    try {
        decodeJpegFile(file.string(), maxSide);
    } catch (const std::runtime_error& error) {
        message = error.what();
    }
    fs::remove(file);
    EXPECT_NE(message.find("more than 512 MiB"), std::string::npos) << "got \"" << message << "\"";
}

TEST(HostileJpeg, OddButValidFilesDecodeAtTheirSize) {
    struct Case {
        const char* file;
        int width, height;
    };
    const Case cases[] = {
        {"baseline.jpg", 16, 16},    {"progressive.jpg", 16, 16}, {"arithmetic.jpg", 16, 16},
        {"grey_scale.jpg", 16, 16},  {"cmyk.jpg", 64, 64},        {"subsampled.jpg", 24, 10},
        {"restart_markers.jpg", 32, 32},
        // The decoder pads what is missing of the scan data.
        {"truncated_scan.jpg", 64, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TDecodedImage image = decodeJpegFile((seedDirectory / c.file).string(), maxSide);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.pixels.size(), size_t(c.width) * size_t(c.height) * 3);
    }
}

}  // namespace
