// JPEG files built to hurt the decoder, from the committed seed corpus, through both ways into
// it (a file, as the texture loaders read faces, and bytes, as the panorama tool does): each is
// either decoded into an image of its declared size or refused with a std::runtime_error whose
// message says why; none may take unbounded time or memory. Warnings are counted, not printed.
#include <gtest/gtest.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include "core/filebytes.h"
#include "images/jpegdecoder.h"
#include "tests/support/core/error_text.h"

namespace {

namespace fs = std::filesystem;

const fs::path seedDirectory = fs::path(__FILE__).parent_path().parent_path() / "corpus" / "seeds" / "jpeg";

// The limit of Mesa's software renderer, which the viewer meets on the test machines.
constexpr int maxSide = 16384;

using testsupport::errorOf;

// Every way into the decoder, each giving the error text for a refused file.
struct Way {
    const char* name;
    // The message expected for libjpeg's `reason` about `path`.
    std::function<std::string(const std::string& path, const std::string& reason)> message;
    std::function<void(const std::string& path)> decode;
};

const Way ways[] = {
    {"file", [](const std::string& path, const std::string& reason) { return "JPEG error in " + path + ": " + reason; },
     [](const std::string& path) { decodeJpegFile(path, maxSide); }},
    {"bytes", [](const std::string&, const std::string& reason) { return reason; },
     [](const std::string& path) { decodeJpegBytes(readWholeFile(path), maxSide); }},
    {"check only", [](const std::string&, const std::string& reason) { return reason; },
     [](const std::string& path) { checkJpegDecodes(readWholeFile(path), maxSide); }},
};

TEST(HostileJpeg, RefusedFilesSayWhy) {
    struct Case {
        const char* file;
        const char* reason;  // libjpeg's message, or the guard's
    };
    const Case cases[] = {
        // Each extra scan of a progressive file is another pass over every block.
        {"many_scans.jpg", "its 21 scans make more than 20 passes over the image's blocks"},
        {"precision_12.jpg", "Unsupported JPEG data precision 12"},
        {"size_65535.jpg", "Maximum supported image dimension is 65500 pixels"},
        {"truncated_header.jpg", "Invalid JPEG file structure: missing SOS marker"},
        {"not_a_jpeg.png", "Not a JPEG file: starts with 0x89 0x50"},
    };
    for (const Case& c : cases) {
        std::string path = (seedDirectory / c.file).string();
        for (const Way& way : ways) {
            EXPECT_EQ(errorOf([&] { way.decode(path); }), way.message(path, c.reason)) << c.file << " " << way.name;
        }
    }
}

// `seed` with its frame header declaring `side` x `side` pixels, followed by `padding` bytes
// after its end (which the decoder never reads, but which count as the file's bytes).
fs::path withDeclaredSide(const char* seed, int side, size_t padding) {
    std::string bytes = readWholeFile((seedDirectory / seed).string());
    size_t frame = bytes.find("\xFF\xC2");
    if (frame == std::string::npos) frame = bytes.find("\xFF\xC0");
    if (frame == std::string::npos) throw std::runtime_error(std::string("no frame header in ") + seed);
    for (size_t offset : {frame + 5, frame + 7}) {
        bytes[offset] = char(side >> 8);
        bytes[offset + 1] = char(side & 0xFF);
    }
    bytes += std::string(padding, '\0');
    fs::path file = fs::temp_directory_path() /
                    ("skylumen-declared-" + std::to_string(::getpid()) + "-" + std::to_string(padding) + "-" + seed);
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return file;
}

TEST(HostileJpeg, AProgressiveImageThatNeedsTooMuchWorkingMemoryIsRefusedBeforeItIsDecoded) {
    // 16384 x 16384 progressive pixels: gathering the coefficients would take 1.5 GiB. The file
    // is padded to the bytes such a picture could hold, so that only the memory cap refuses it.
    fs::path file = withDeclaredSide("progressive.jpg", 16384, 600 * 1024);
    for (const Way& way : ways) {
        EXPECT_EQ(errorOf([&] { way.decode(file.string()); }),
                  way.message(file.string(), "decoding would need more than 512 MiB"))
            << way.name;
    }
    fs::remove(file);
}

TEST(HostileJpeg, AHeaderThatDeclaresMorePixelsThanTheBytesHoldIsRefusedAsDamaged) {
    // A block takes at least a bit of Huffman-coded data; 16384 x 16384 pixels of one-block MCUs
    // need 512 KiB at the least. Baseline or progressive, the few hundred bytes of a 16 x 16
    // picture are refused before a row is allocated.
    for (const char* seed : {"baseline.jpg", "progressive.jpg"}) {
        fs::path file = withDeclaredSide(seed, 16384, 0);
        const std::string reason = "it is damaged: its header declares 16384 × 16384 pixels, which take at least "
                                   "512 KiB of data, and it holds " +
                                   std::to_string(fs::file_size(file)) + " bytes";
        for (const Way& way : ways)
            EXPECT_EQ(errorOf([&] { way.decode(file.string()); }), way.message(file.string(), reason))
                << seed << " " << way.name;
        fs::remove(file);
    }
    // Padded to the least a picture of that size holds, the same header is not damaged (it is
    // then refused by its memory, see above, or decoded).
    JpegFacts facts = readJpegFacts(readWholeFile((seedDirectory / "baseline.jpg").string()));
    facts.width = facts.height = 16384;
    facts.mcus = (16384 / 8) * (16384 / 8);
    EXPECT_EQ(jpegDataShortfall(facts, 512 * 1024), "");
    EXPECT_NE(jpegDataShortfall(facts, 512 * 1024 - 1), "");
    facts.arithmetic = true;
    EXPECT_EQ(jpegDataShortfall(facts, 10), "") << "arithmetic coding has no floor";
}

TEST(HostileJpeg, OddButValidFilesDecodeAtTheirSize) {
    struct Case {
        const char* file;
        int width, height;
        const char* colourSpace;
        bool progressive;
        bool cutShort;  // the check refuses it; a decode pads what is missing
    };
    const Case cases[] = {
        {"baseline.jpg", 16, 16, "YCbCr", false, false},
        {"progressive.jpg", 16, 16, "YCbCr", true, false},
        {"arithmetic.jpg", 16, 16, "YCbCr", false, false},
        {"grey_scale.jpg", 16, 16, "grey", false, false},
        {"cmyk.jpg", 64, 64, "YCCK", false, false},
        {"subsampled.jpg", 24, 10, "YCbCr", false, false},
        {"restart_markers.jpg", 32, 32, "YCbCr", false, false},
        {"truncated_scan.jpg", 64, 64, "YCbCr", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = (seedDirectory / c.file).string();
        std::string bytes = readWholeFile(path);
        JpegFacts facts = readJpegFacts(bytes);
        EXPECT_EQ(facts.width, c.width);
        EXPECT_EQ(facts.height, c.height);
        EXPECT_EQ(facts.colourSpace, c.colourSpace);
        EXPECT_EQ(facts.progressive, c.progressive);
        if (c.cutShort) {
            try {
                checkJpegDecodes(bytes, maxSide);
                ADD_FAILURE() << "expected the check to say the file is cut short";
            } catch (const JpegCutShort& error) {
                EXPECT_EQ(std::string(error.what()).rfind("the file is cut short", 0), 0u) << "got " << error.what();
                EXPECT_EQ(error.height, c.height);
            }
        } else {
            EXPECT_EQ(checkJpegDecodes(bytes, maxSide), 0);
        }
        for (const TDecodedImage& image : {decodeJpegFile(path, maxSide), decodeJpegBytes(bytes, maxSide)}) {
            EXPECT_EQ(image.width, c.width);
            EXPECT_EQ(image.height, c.height);
            EXPECT_EQ(image.pixels.size(), size_t(c.width) * size_t(c.height) * 3);
        }
    }
}

}  // namespace
