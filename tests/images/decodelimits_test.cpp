// The limits every decoder takes: pixels above the memory budget are refused before anything of
// them is allocated, in one sentence that gives the size, and a stop request ends a decode (a
// JPEG between rows or inside its scans, a PNG between rows, a TIFF between strips).
#include <gtest/gtest.h>
#include <tiffio.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include "core/filebytes.h"
#include "images/decodelimits.h"
#include "images/imagefile.h"
#include "images/jpegdecoder.h"
#include "images/jpegencoder.h"
#include "images/pngimage.h"
#include "images/tiffimage.h"
#include "tests/support/core/error_text.h"
#include "tests/support/core/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::errorOf;

// Found from this source file's own path: two steps up from tests/images/decodelimits_test.cpp is
// tests, which holds corpus. The source tree must therefore still be at the path it was compiled
// from.
const fs::path corpus = fs::path(__FILE__).parent_path().parent_path() / "corpus";
// Larger than the sides decoded with it here, 16000 among them, so that the memory budget or the
// stop ends a decode and not the side limit.
constexpr int maxSide = 65500;

TEST(DecodeLimits, PixelsAboveTheMemoryBudgetAreRefusedWithTheirSize) {
    // 64 x 32 pixels: 6,144 bytes as RGB, 8,192 as RGBA.
    const std::string jpegPath = (corpus / "pictures" / "sphere_no_metadata.jpg").string();
    const std::string jpeg = readWholeFile(jpegPath);
    const std::string png = encodePng(std::vector<uint8_t>(64 * 32 * 3, 90), 64, 32, 3);
    const std::string tiff = readWholeFile((corpus / "pictures" / "sixteen_bit.tif").string());
    DecodeLimits limits;
    // 144 bytes short of the RGB size. The sentences below show bytes divided by 1024 with one
    // decimal: 6000 gives 5.9, 6144 gives 6.0 and 8192 gives 8.0.
    limits.memoryBytes = 6000;
    const std::string over = "its 64 × 32 pixels would take 6.0 KiB decoded, more than the memory budget of 5.9 KiB";
    const std::string overRgba = "its 64 × 32 pixels would take 8.0 KiB decoded, more than the memory budget of 5.9 KiB";
    struct Case {
        const char* way;
        std::function<void()> decode;
        std::string expected;
    };
    // The sentence is the same on every way in and only its prefix differs: decodeJpegBytes adds
    // none, the JPEG file functions put "JPEG error in" and the path, and the PNG and TIFF ways
    // put the name they were given.
    const Case cases[] = {
        {"JPEG bytes", [&] { decodeJpegBytes(jpeg, maxSide, 0, limits); }, over},
        {"JPEG file", [&] { decodeJpegFile(jpegPath, maxSide, 3, limits); }, "JPEG error in " + jpegPath + ": " + over},
        {"JPEG file, RGBA", [&] {
             // The budget counts the bytes of the output. The same three-channel JPEG asked for as
             // RGBA needs 64 * 32 * 4 = 8192.
             TDecodedImage image;
             decodeJpegFile(jpegPath, maxSide, 3, image, true, limits);
         }, "JPEG error in " + jpegPath + ": " + overRgba},
        {"JPEG bands", [&] {
             // This callback hands out the memory for the pixels. Were it called before the budget
             // is checked, its own message would replace the expected one.
             decodeJpegFileInBands(jpegPath, 1, maxSide, [](int, int) -> unsigned char* {
                 throw std::logic_error("no pixels may be asked for");
             }, [](int) {}, limits);
         }, "JPEG error in " + jpegPath + ": " + over},
        {"PNG", [&] { decodeImageBytes(png, "in.png", maxSide, limits); }, "in.png: " + over},
        {"PNG as RGBA", [&] {
             // decodePngMemory gives four bytes a pixel even for this RGB file, while
             // decodeImageBytes above keeps three, hence the two different sizes for one PNG.
             decodePngMemory(reinterpret_cast<const unsigned char*>(png.data()), png.size(), "in.png", maxSide, false,
                             limits);
         }, "in.png: " + overRgba},
        {"TIFF", [&] { decodeImageBytes(tiff, "in.tif", maxSide, limits); }, "in.tif: " + over},
    };
    for (const Case& c : cases) EXPECT_EQ(errorOf(c.decode), c.expected) << c.way;
    // At 1/2 the same JPEG fits: the budget counts the pixels at the scale decoded.
    EXPECT_NO_THROW(decodeJpegFileInBands(jpegPath, 2, maxSide, [&](int width, int height) {
        // The decoder writes through the returned pointer after the callback has ended, so the
        // buffer must outlive the call; a local vector would already be freed.
        static std::vector<unsigned char> rows;
        rows.resize(size_t(width) * size_t(height) * 3);
        return rows.data();
    }, [](int) {}, limits));
    // 64 * 32 * 3 is exactly 6144: only a size above the budget is refused.
    limits.memoryBytes = 6144;
    EXPECT_EQ(decodeImageBytes(png, "in.png", maxSide, limits).pixels.size(), 6144u) << "exactly the budget fits";
}

TEST(DecodeLimits, AStopAskedForBeforehandEndsEveryDecodeAtOnce) {
    const std::string jpegPath = (corpus / "pictures" / "sphere_no_metadata.jpg").string();
    const std::string progressive = readWholeFile((corpus / "seeds" / "jpeg" / "progressive.jpg").string());
    const std::string png = encodePng(std::vector<uint8_t>(64 * 32 * 3, 90), 64, 32, 3);
    const std::string tiff = readWholeFile((corpus / "pictures" / "sixteen_bit.tif").string());
    std::atomic<bool> stop{true};
    DecodeLimits limits;
    // The limits hold a pointer to the flag, not a copy. A later store reaches a decode that is
    // already running, and the flag must live as long as the limits are in use.
    limits.stop = &stop;
    const std::function<void()> decodes[] = {
        [&] { decodeJpegFile(jpegPath, maxSide, 3, limits); },
        [&] { decodeJpegBytes(progressive, maxSide, 0, limits); },
        [&] { checkJpegStarts(progressive, maxSide, limits); },
        [&] { decodeImageBytes(png, "in.png", maxSide, limits); },
        [&] { decodeImageBytes(tiff, "in.tif", maxSide, limits); },
    };
    for (size_t i = 0; i < std::size(decodes); ++i)
        EXPECT_THROW(decodes[i](), DecodeStopped) << "decode " << i;
    // The same calls succeed once the flag is lowered, so the throws above came from the flag and
    // not from the files.
    stop = false;
    for (size_t i = 0; i < std::size(decodes); ++i) EXPECT_NO_THROW(decodes[i]()) << "decode " << i;
}

TEST(DecodeLimits, AStopEndsALongProgressiveDecodeWhileItReadsTheScans) {
    // 16000 x 8000 grey pixels whose last scan is repeated: reading its scans up to the work
    // bound takes several seconds (2 million blocks a pass). The stop is asked for while the
    // scans are read, before any row exists, and must end the decode long before that.
    const std::string path = (corpus / "hostile" / "picture_499_scans.jpg").string();
    std::atomic<bool> stop{false};
    DecodeLimits limits;
    limits.stop = &stop;
    // Raised on the decoding thread if the decode gets as far as asking for row memory, which
    // would mean the stop came too late to test the scans.
    std::atomic<bool> rowsAskedFor{false};
    std::string outcome = "(still running)";
    // This and outcome are plain variables: the decoding thread writes them and the test reads
    // them only after join, which orders the two.
    std::chrono::steady_clock::time_point ended;
    std::thread decoding([&] {
        try {
            decodeJpegFileInBands(path, 1, maxSide, [&](int, int) -> unsigned char* {
                rowsAskedFor = true;
                throw std::runtime_error("the scans were all read before the stop");
            }, [](int) {}, limits);
            outcome = "(decoded)";
        } catch (const DecodeStopped&) {
            outcome = "stopped";
        } catch (const std::exception& error) {
            // An exception that left the thread's function would end the process through
            // std::terminate, so its text is kept for the comparison after join.
            outcome = error.what();
        }
        // Taken on the decoding thread, so that the time join needs to wake this one is not
        // counted.
        ended = std::chrono::steady_clock::now();
    });
    // Long enough for the decode to get into the scans, and far shorter than the seconds it needs
    // to read them all.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto asked = std::chrono::steady_clock::now();
    stop = true;
    decoding.join();
    // Checked as well as the time: a decode that had failed or finished early would also pass the
    // time limit.
    EXPECT_EQ(outcome, "stopped");
    EXPECT_FALSE(rowsAskedFor.load());
    std::chrono::duration<double> afterStop = ended - asked;
    EXPECT_LT(afterStop.count(), 2.0) << "expected the decode to end within 2 s of the stop, got " << afterStop.count()
                                      << " s";
}

}  // namespace

namespace {

// A grey TIFF of 4 x 6 pixels whose stored row y holds the level 40 * y, `rowsPerStrip` rows a
// strip, with the orientation tag `orientation`; written with libtiff itself.
std::string greyTiff(int rowsPerStrip, int orientation) {
    const std::string path = testsupport::makeTempDir() + "/rows.tif";
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff) throw std::runtime_error("cannot write " + path);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 4);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 6);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    // The last strip may be shorter: 4 rows a strip divide the 6 rows into strips of 4 and 2.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    // Only a tag: libtiff stores the rows in the order they are written and leaves turning the
    // picture to the reader.
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, orientation);
    for (int y = 0; y < 6; ++y) {
        unsigned char row[4] = {(unsigned char)(40 * y), (unsigned char)(40 * y), (unsigned char)(40 * y),
                                (unsigned char)(40 * y)};
        TIFFWriteScanline(tiff, row, uint32_t(y), 0);
    }
    // Closing writes out the last buffered strip and the directory, so the file is complete only
    // after this and must not be read earlier.
    TIFFClose(tiff);
    return readWholeFile(path);
}

// With a bottom-left orientation the top row of the picture is the last one stored, so the reader
// has to begin in the last strip and go backwards inside it.
TEST(TiffBands, RowsComeTopFirstWhateverTheStripsAndTheStoredOrder) {
    struct Case {
        int rowsPerStrip, orientation;
        bool bottomStoredFirst;
    };
    const Case cases[] = {
        {1, ORIENTATION_TOPLEFT, false}, {2, ORIENTATION_TOPLEFT, false}, {4, ORIENTATION_TOPLEFT, false},
        {6, ORIENTATION_TOPLEFT, false}, {2, ORIENTATION_BOTLEFT, true},
    };
    for (const Case& c : cases) {
        std::vector<int> levels;
        decodeTiffRows(greyTiff(c.rowsPerStrip, c.orientation), "rows.tif", maxSide, DecodeLimits(), [](int, int) {},
                       [&](int y, const unsigned char* rgb) {
                           // The row number must equal the count of rows received so far, which
                           // rules out a skipped, repeated or swapped row.
                           EXPECT_EQ(y, int(levels.size()));
                           levels.push_back(rgb[0]);
                       });
        std::vector<int> expected;
        // A file stored top first gives 0, 40, up to 200; one stored bottom first gives 200, 160,
        // down to 0.
        for (int y = 0; y < 6; ++y) expected.push_back(40 * (c.bottomStoredFirst ? 5 - y : y));
        EXPECT_EQ(levels, expected) << c.rowsPerStrip << " rows a strip, orientation " << c.orientation;
    }
}

}  // namespace
