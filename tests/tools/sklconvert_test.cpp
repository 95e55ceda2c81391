// The panorama tool's other commands: unpack (byte-exact round trip with pack), info on every
// kind of broken file, the equirectangular conversions (against the analytic demo scene and as a
// round trip), and the offscreen render through the real `skl` binary on a headless context.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include "core/cubefaces.h"
#include "images/imagefile.h"
#include "images/jpegdecoder.h"
#include "images/jpegencoder.h"
#include "tests/support/core/temp_dir.h"
#include "tests/tools/sklrun.h"
#include "tools/cuberesample.h"
#include "tools/demoscene.h"
#include "tools/panoramacheck.h"
#include "tools/panoramafile.h"
#include "tools/sklcommands.h"

namespace {

namespace fs = std::filesystem;
// Puts the tool's other commands through whole runs: pictures are built in memory, joined into a
// panorama file, handed to a command, and its exit status, messages and output files are examined.
// Most commands go through skl(), which keeps errors apart from normal output; render goes through
// shell() on the program itself, where the tests look for error text in the normal output. Result
// pictures are read back as three bytes per pixel and compared by psnr or, for views, by sampling
// the source picture in the direction of each pixel. Directions have x to the east, y to the north
// and z up.
constexpr double pi = 3.14159265358979323846;
constexpr double degree = pi / 180;

// Returns the picture as packed RGB whatever the file holds. A failure is recorded but does not
// stop the calling test, which gets an image without pixels.
TDecodedImage readPng(const std::string& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    TDecodedImage result;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << path << ": " << image.message;
        return result;
    }
    // Choosing the format between the two calls makes libpng convert to it. It must come before
    // PNG_IMAGE_SIZE, which works out the buffer size from the format.
    image.format = PNG_FORMAT_RGB;
    result.width = int(image.width);
    result.height = int(image.height);
    result.pixels.resize(PNG_IMAGE_SIZE(image));
    // Stride 0 means rows without padding, which the 3 * x indexing in the tests relies on.
    if (!png_image_finish_read(&image, nullptr, result.pixels.data(), 0, nullptr)) ADD_FAILURE() << image.message;
    return result;
}

// Peak signal-to-noise ratio in decibels, higher for closer pictures. If every byte is off by 2,
// the mean square is 4 and the result 10 * log10(65025 / 4), about 42.1. Equal pictures would give
// infinity, so 99 stands in for it. A difference in size is recorded as a failure, and the loop
// then stays within the shorter buffer.
double psnr(const TDecodedImage& a, const TDecodedImage& b) {
    EXPECT_EQ(a.pixels.size(), b.pixels.size());
    double sum = 0;
    for (size_t i = 0; i < std::min(a.pixels.size(), b.pixels.size()); ++i) {
        double d = double(a.pixels[i]) - double(b.pixels[i]);
        sum += d * d;
    }
    double mse = sum / double(a.pixels.size());
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Bilinear sample of an equirectangular image in a direction, wrapping around.
std::array<double, 3> equirectSample(const TDecodedImage& image, const TCADVec3& d) {
    // Only angles are taken from the direction, so its length does not matter. North has azimuth 0
    // and falls on the middle of the picture.
    double azimuth = std::atan2(d.x, d.y), elevation = std::atan2(d.z, std::hypot(d.x, d.y));
    // Half a pixel is taken off because pixel centres lie at halves. East, (1, 0, 0), in a 1024 x
    // 512 picture gives x = 0.75 * 1024 - 0.5 = 767.5 and y = 255.5, so it is blended equally from
    // four pixels.
    double x = (azimuth / (2 * pi) + 0.5) * image.width - 0.5, y = (0.5 - elevation / pi) * image.height - 0.5;
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    double fx = x - x0, fy = y - y0;
    std::array<double, 3> colour{0, 0, 0};
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            // Just right of the picture's left border x0 is -1, and % keeps the minus sign in C++.
            // Adding the width and taking % again gives the last column, 1023 of 1024.
            int column = ((x0 + dx) % image.width + image.width) % image.width;
            // Rows do not wrap: beyond a pole the outermost row is used again.
            int row = std::clamp(y0 + dy, 0, image.height - 1);
            double weight = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy);
            for (int c = 0; c < 3; ++c) colour[size_t(c)] += weight * image.row(row)[column * 3 + c];
        }
    return colour;
}

// The scene computed directly, without a file or JPEG losses. The height is half the width, as a
// full 360 by 180 degrees needs.
TDecodedImage demoEquirect(int width) {
    TDecodedImage image;
    image.width = width;
    image.height = width / 2;
    image.pixels = renderDemoEquirect(width);
    return image;
}

// ---------------------------------------------------------------------------------------------
// unpack

TEST(SklUnpack, GivesBackThePackedFilesByteForByte) {
    std::string directory = testsupport::makeTempDir() + "/";
    std::vector<std::string> arguments{"pack"};
    std::vector<std::string> faces;
    for (int i = 0; i < 6; ++i) {
        // The sides are 8, 16, 32, 8, 16, 32 and face 2 is progressive. Unpacking by decoding and
        // encoding again could not give back the same bytes.
        faces.push_back(jpegOf(solid(8 << (i % 3), 8 << (i % 3), {uint8_t(40 * i), 90, 200}), i == 2));
        std::string path = directory + "in" + std::to_string(i) + ".jpg";
        writeFile(path, faces.back());
        arguments.push_back(path);
    }
    arguments.insert(arguments.end(), {"-o", directory + "p.skl"});
    ASSERT_EQ(skl(arguments).status, 0);
    // The directory out does not exist yet, so the command has to make it.
    ToolRun run = skl({"unpack", directory + "p.skl", "-o", directory + "out"});
    ASSERT_EQ(run.status, 0) << run.errors;
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(readFile(directory + "out/face" + std::to_string(i) + ".jpg"), faces[size_t(i)]) << "face " << i;
    EXPECT_EQ(std::distance(fs::directory_iterator(directory + "out"), fs::directory_iterator()), 6)
        << "six files and no temporary ones";
}

// The five bytes are cut from the end, so faces 0 to 4 are whole and only the last size reaches
// past the file. Nothing at all may be written, so the whole table has to be checked before the
// first face goes out.
TEST(SklUnpack, RefusesATableTheFileDoesNotBackAndWritesNothing) {
    std::string directory = testsupport::makeTempDir() + "/";
    std::string face = jpegOf(solid(8, 8, {1, 2, 3}));
    std::vector<std::string> faces(6, face);
    std::string bytes = panoramaBytes(faces);
    writeFile(directory + "cut.skl", bytes.substr(0, bytes.size() - 5));
    ToolRun run = skl({"unpack", directory + "cut.skl", "-o", directory + "out"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find(directory + "cut.skl: face 5: size " + std::to_string(face.size()) +
                              " is not backed by the file"),
              std::string::npos)
        << run.errors;
    EXPECT_FALSE(fs::exists(directory + "out")) << "nothing written for a file that is refused";
}

// ---------------------------------------------------------------------------------------------
// info

// A panorama file of six faces (JPEG bytes), with optional extra bytes or a patched table.
std::string panoramaOf(const std::vector<std::string>& faces) { return panoramaBytes(faces); }

// Overwrites one table entry, little-endian, in its own copy of the bytes and leaves the images
// alone. Face 2 with size -5 gets FB FF FF FF (hex) in bytes 8 to 11. The shift is done unsigned
// so that negative sizes are well defined.
std::string withSize(std::string bytes, int face, int32_t size) {
    for (int i = 0; i < 4; ++i) bytes[size_t(4 * face + i)] = char((uint32_t(size) >> (8 * i)) & 0xFF);
    return bytes;
}

// Each case is one file with one kind of fault. Status 1 is expected for files the viewer refuses
// or that are damaged, and status 0 for oddities that are merely reported.
TEST(SklInfo, ReportsEachKindOfProblemWithTheFileTheFaceAndTheReason) {
    std::string directory = testsupport::makeTempDir() + "/";
    const std::string good = jpegOf(solid(32, 32, {200, 100, 50}));
    const std::vector<std::string> six(6, good);
    // The file is put together after the exchange, so the table fits the new face and only the
    // face's content is at fault.
    auto replaced = [&](int face, const std::string& bytes) {
        std::vector<std::string> faces = six;
        faces[size_t(face)] = bytes;
        return panoramaOf(faces);
    };
    std::string truncated = jpegOf(demoEquirect(64));  // rich enough that losing its tail matters
    // The cut is made before the face goes into a panorama, so its table entry agrees with the
    // shorter data. That sets it apart from the case where the file itself is too short.
    truncated = truncated.substr(0, truncated.size() * 2 / 3);
    struct Case {
        const char* name;
        std::string bytes;
        int status;
        std::string line;  // expected problem line after "FILE: "
    };
    const std::string goodFile = panoramaOf(six);
    // The expected text is looked for inside the output, so a line may stop where the wording goes
    // on with details, as after "cannot be decoded (".
    const std::vector<Case> cases = {
        {"sound file", goodFile, 0, "no problems"},
        {"shorter than the table", goodFile.substr(0, 10), 1, "file is 10 bytes, shorter than its 24-byte size table"},
        {"negative size", withSize(goodFile, 2, -5), 1, "face 2: size -5 is negative"},
        {"size past the end", goodFile.substr(0, goodFile.size() - 1), 1,
         "face 5: size " + std::to_string(good.size()) + " is not backed by the file"},
        // A face the viewer refuses, in the viewer's own sentence.
        {"empty face", replaced(1, ""), 1, "face 1 (ahead) is empty"},
        {"face that is not a JPEG", replaced(3, "GIF89a and so on"), 1,
         "face 3 (left) is not a JPEG image (it starts with \"GI\")"},
        {"JPEG start then garbage", replaced(0, good.substr(0, 2) + std::string(100, 'x')), 1,
         "face 0 (behind) cannot be decoded ("},
        // Shown by the viewer, grey where its data is missing, but a damaged file: status 1.
        {"truncated face", replaced(4, truncated), 1, "face 4 (up) is cut short: its data ends before row "},
        {"faces of different sizes", replaced(2, jpegOf(solid(16, 16, {0, 0, 0}))), 0,
         "face 2: is 16 x 16 pixels, face 0 is 32 x 32: the faces differ in size"},
        {"face not square", replaced(4, jpegOf(solid(32, 16, {0, 0, 0}))), 0, "face 4: is 32 x 16 pixels, not square"},
        {"side not a power of two", panoramaOf(std::vector<std::string>(6, jpegOf(solid(24, 24, {9, 9, 9})))), 0,
         "the faces are 24 x 24 pixels: a side is not a power of two, which drivers limited to OpenGL 1.1 cannot "
         "draw (warning)"},
        {"two sides not a power of two", panoramaOf({six[0], jpegOf(solid(24, 24, {9, 9, 9})), six[2], six[3],
                                                     jpegOf(solid(24, 24, {9, 9, 9})), six[5]}), 0,
         "faces 1 and 4 are 24 x 24 pixels: a side is not a power of two"},
        {"bytes after the last face", goodFile + "1234567", 0, "7 byte(s) after the last face, which are ignored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = directory + "case.skl";
        writeFile(path, c.bytes);
        ToolRun run = skl({"info", path});
        EXPECT_EQ(run.status, c.status) << run.out << run.errors;
        // Problem lines begin with the file's path, while the message for a sound file is sought
        // without it.
        std::string expected = c.line == "no problems" ? c.line : path + ": " + c.line;
        EXPECT_NE(run.out.find(expected), std::string::npos) << "expected \"" << expected << "\" in:\n" << run.out;
        // Each problem is said once, for the panorama when it is every face's.
        size_t first = run.out.find(expected);
        // If the text was not found at all, first + 1 wraps round to 0 and the search again finds
        // nothing, so only the check above fails.
        EXPECT_EQ(run.out.find(expected, first + 1), std::string::npos) << "said twice:\n" << run.out;
        // Catches a second remark on the side length even when its wording differs, for instance
        // one line for each uneven face in place of one line naming faces 1 and 4.
        size_t uneven = run.out.find("not a power of two");
        if (uneven != std::string::npos) {
            EXPECT_EQ(run.out.find("not a power of two", uneven + 1), std::string::npos) << "said twice:\n" << run.out;
        }
        // The name is made a std::string because comparing two char pointers would compare
        // addresses. The truncated face is the one status 1 case that the viewer still shows, so
        // the sentence about not showing is not asked of it.
        if (c.status == 1 && c.name != std::string("truncated face")) {
            EXPECT_NE(run.errors.find("the viewer would not show"), std::string::npos) << run.errors;
        } else if (c.status == 1) {
            // The error names the face and where its data ends, as the report's problem line.
            EXPECT_EQ(run.errors.rfind("skl: " + expected, 0), 0u) << "expected \"skl: " << expected << "...\", got "
                                                                    << run.errors;
        }
    }
}

// Reads the report in order: the line with the file's size, the heading, then one row for each
// face. Only face 3 is encoded as progressive, so that column must change with the face.
TEST(SklInfo, PrintsTheTableWithPixelsColourSpaceAndProgressive) {
    std::string directory = testsupport::makeTempDir() + "/";
    std::vector<std::string> faces;
    for (int i = 0; i < 6; ++i) faces.push_back(jpegOf(solid(64, 64, {uint8_t(i * 30), 0, 0}), i == 3));
    writeFile(directory + "p.skl", panoramaOf(faces));
    ToolRun run = skl({"info", directory + "p.skl"});
    ASSERT_EQ(run.status, 0) << run.out;
    std::istringstream lines(run.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, directory + "p.skl: " + std::to_string(panoramaOf(faces).size()) + " bytes");
    std::getline(lines, line);  // the heading
    // The first face starts right after the 24-byte table, and each later one where the one before
    // it ends.
    int64_t offset = 24;
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(std::getline(lines, line));
        std::istringstream row(line);
        std::string face, size, at, width, by, height, colour, progressive;
        // Reading by words ignores the column widths. The pixel size is printed as three words, 64
        // x 64, hence the separate variable for the x.
        row >> face >> size >> at >> width >> by >> height >> colour >> progressive;
        EXPECT_EQ(face, std::to_string(i));
        EXPECT_EQ(size, std::to_string(faces[size_t(i)].size()));
        EXPECT_EQ(at, std::to_string(offset));
        EXPECT_EQ(width + by + height, "64x64");
        EXPECT_EQ(colour, "YCbCr");
        EXPECT_EQ(progressive, i == 3 ? "yes" : "no") << line;
        offset += int64_t(faces[size_t(i)].size());
    }
}

// Damages a sound file at random and asks only that the check survives and gives a reason for each
// problem; whether a given round is still viewable is left open.
TEST(SklInfo, CheckPanoramaTakesAnyBytesWithoutThrowing) {
    std::vector<std::string> faces(6, jpegOf(solid(16, 16, {10, 200, 30})));
    const std::string sound = panoramaOf(faces);
    // The fixed seed gives the same 300 files on every run, so a failing round can be repeated.
    std::mt19937 random(7);
    int refused = 0;
    for (int round = 0; round < 300; ++round) {
        std::string bytes = sound;
        // One to eight bytes are overwritten, anywhere in the table or the images.
        int changes = 1 + int(random() % 8);
        for (int i = 0; i < changes; ++i) bytes[random() % bytes.size()] = char(random());
        // Every third round is also cut to a length from 0 to one less than the whole, which can
        // leave an empty file or less than a full table.
        if (round % 3 == 0) bytes.resize(random() % bytes.size());
        PanoramaReport report;
        ASSERT_NO_THROW(report = checkPanorama(bytes)) << "round " << round;
        refused += !report.viewable();
        for (const PanoramaProblem& problem : report.problems) EXPECT_FALSE(problem.reason.empty());
    }
    // Without this a check that accepted everything would pass the test.
    EXPECT_GT(refused, 50) << "damage must be found in many of the rounds";
}

// ---------------------------------------------------------------------------------------------
// equirectangular conversions

TEST(SklEquirect, DefaultFaceSizeIsThePowerOfTwoNearestToWidthOverPi) {
    // Worked values: 1000 / pi = 318 gives 256, 6000 / pi = 1910 gives 2048, and 8192 / pi = 2608
    // gives 2048. At 40000 the quotient 12732 is far above the 4096 expected, which is the upper
    // limit, and 2 / pi = 0.64 gives the smallest side, 1.
    const int cases[][2] = {{100, 32}, {1000, 256}, {4096, 1024}, {6000, 2048}, {8192, 2048},
                            {16384, 4096}, {40000, 4096}, {2, 1}};
    for (const auto& c : cases) EXPECT_EQ(defaultFaceSize(c[0]), c[1]) << "width " << c[0];
}

// The demo scene drawn as an equirectangular JPEG, converted by the command; its faces are compared
// with the scene's true faces, which also holds them to the face table's layout.
class SklFromEquirect : public ::testing::Test {
protected:
    // The conversion runs once for both tests. No --size is given, so the faces get the default
    // side for a width of 1024, and the PNG copies let the faces be compared without the losses of
    // a second JPEG encoding.
    static void SetUpTestSuite() {
        directory = new std::string(testsupport::makeTempDir() + "/");
        writeFile(*directory + "scene.jpg", jpegOf(demoEquirect(1024)));
        ToolRun run = skl({"from-equirect", *directory + "scene.jpg", "-o", *directory + "scene.skl", "--quality",
                           "95", "--png-faces", *directory + "png"});
        ASSERT_EQ(run.status, 0) << run.errors;
    }
    static void TearDownTestSuite() { delete directory; }
    static std::string* directory;
};
std::string* SklFromEquirect::directory = nullptr;

// Compares each face as a whole first and then its border against its interior.
TEST_F(SklFromEquirect, FacesMatchTheScenesTrueFacesInLayoutAndAtTheirEdges) {
    PanoramaReport report = checkPanorama(readFile(*directory + "scene.skl"));
    // front() is evaluated only when the assertion fails, and then the list has at least one
    // entry.
    ASSERT_TRUE(report.problems.empty()) << report.problems.front().reason;
    const int side = 256;  // 1024 / pi, nearest power of two
    EXPECT_EQ(report.faces[0].facts.width, side);
    for (int face = 0; face < 6; ++face) {
        TDecodedImage made = readPng(*directory + "png/face" + std::to_string(face) + ".png");
        TDecodedImage truth;
        truth.width = truth.height = side;
        // Drawn straight from the scene for this face, so it does not pass through the conversion
        // being tested.
        truth.pixels = renderDemoFace(face, side);
        // Measured: 39.5 to 51 dB (the side faces lose the detail finer than a 256-pixel face
        // holds); a face turned, mirrored or taken from the wrong direction stays far below.
        EXPECT_GT(psnr(made, truth), 36.0) << "face " << face;
        // The outermost rows and columns, where a seam would show, are as close as the rest.
        double border = 0, inside = 0;
        int borderCount = 0, insideCount = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                // The two outermost rows and columns are 2032 of 65536 pixels, about 3 percent. A
                // bad border would hardly move the figure for the whole face, so it is measured by
                // itself.
                bool edge = x < 2 || y < 2 || x >= side - 2 || y >= side - 2;
                for (int c = 0; c < 3; ++c) {
                    double d = std::fabs(double(made.row(y)[3 * x + c]) - truth.row(y)[3 * x + c]);
                    (edge ? border : inside) += d;
                    ++(edge ? borderCount : insideCount);
                }
            }
        // The bound follows the face's own error: with a mean of 1.5 inside, the border has to
        // stay below 4. The added 1.0 leaves room where the inside is almost exact.
        EXPECT_LT(border / borderCount, 2 * inside / insideCount + 1.0)
            << "face " << face << ": mean difference at the edges " << border / borderCount << ", inside "
            << inside / insideCount;
    }
}

// The panorama's default faces are 256 pixels wide, so this measures what two resamplings and the
// JPEG steps lose together.
TEST_F(SklFromEquirect, RoundTripThroughToEquirectStaysCloseToTheInput) {
    // A smooth scene (colour = direction) must come back almost unchanged; the demo scene loses
    // what is finer than its 256-pixel faces hold (1024 / pi: a quarter less detail at the face
    // centres), which bounds its round trip lower.
    TDecodedImage smooth;
    smooth.width = 1024;
    smooth.height = 512;
    for (int y = 0; y < smooth.height; ++y)
        for (int x = 0; x < smooth.width; ++x) {
            // Pixel centres are turned into angles, the reverse of the mapping in equirectSample.
            double azimuth = ((x + 0.5) / smooth.width - 0.5) * 2 * pi, elevation = (0.5 - (y + 0.5) / smooth.height) * pi;
            double d[3] = {std::sin(azimuth) * std::cos(elevation), std::cos(azimuth) * std::cos(elevation),
                           std::sin(elevation)};
            // Maps -1 to 1 onto 0 to 255, so 0 becomes 127.5 and is rounded to 128. The components
            // of a unit vector never leave this range.
            for (int c = 0; c < 3; ++c) smooth.pixels.push_back(uint8_t(std::lround((d[c] + 1) * 127.5)));
        }
    writeFile(*directory + "smooth.jpg", jpegOf(smooth));
    ASSERT_EQ(skl({"from-equirect", *directory + "smooth.jpg", "-o", *directory + "smooth.skl"}).status, 0);
    struct Case {
        const char* name;
        std::string panorama, original;
        double bound;
    };
    const Case cases[] = {
        {"smooth", *directory + "smooth.skl", *directory + "smooth.jpg", 40.0},
        {"demo scene", *directory + "scene.skl", *directory + "scene.jpg", 38.0},  // measured 44
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string back = *directory + "back.jpg";
        // The width equals the original's, so the two pictures can be compared pixel by pixel, and
        // quality 100 keeps the last encoding from adding much loss of its own.
        ToolRun run = skl({"to-equirect", c.panorama, "-o", back, "--width", "1024", "--quality", "100"});
        ASSERT_EQ(run.status, 0) << run.errors;
        // The original is read back from its JPEG file because that is what the conversion was
        // given; the losses of the first encoding are thus not held against it.
        TDecodedImage original = decodeJpegBytes(readFile(c.original), 4096);
        TDecodedImage returned = decodeJpegBytes(readFile(back), 4096);
        ASSERT_EQ(returned.width, 1024);
        ASSERT_EQ(returned.height, 512);
        EXPECT_GT(psnr(returned, original), c.bound);
    }
    // The default width is four times the face size.
    ASSERT_EQ(skl({"to-equirect", *directory + "scene.skl", "-o", *directory + "wide.jpg"}).status, 0);
    // 4 * 256 = 1024, with the face size the fixture's conversion chose.
    EXPECT_EQ(readJpegFacts(readFile(*directory + "wide.jpg")).width, 1024);
    // A name ending in .png (any case) gets a PNG of the same picture, without JPEG's losses.
    for (const char* name : {"wide.png", "wide.PNG"}) {
        SCOPED_TRACE(name);
        const std::string png = *directory + name;
        ASSERT_EQ(skl({"to-equirect", *directory + "scene.skl", "-o", png, "--quality", "100"}).status, 0);
        const std::string bytes = readFile(png);
        // Looks at the bytes themselves, since a JPEG stored under a .png name would otherwise go
        // unnoticed. The escape \x89 ends at the P, which is no hexadecimal digit.
        ASSERT_EQ(bytes.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0) << "expected a PNG signature";
        const TDecodedImage picture = decodeImageBytes(bytes, png, 4096);
        EXPECT_EQ(picture.width, 1024);
        EXPECT_EQ(picture.height, 512);
        const TDecodedImage jpeg = decodeJpegBytes(readFile(*directory + "wide.jpg"), 4096);
        // The JPEG was written at the default quality, so the two agree closely but not exactly.
        EXPECT_GT(psnr(picture, jpeg), 35.0) << "expected the same picture as the JPEG";
    }
}

// Status 1 is expected for input that cannot be used and 2 for wrong arguments. Several cases pair
// a bad option with an input that would be refused as well, and expect 2, so options have to be
// judged before the input is read.
TEST(SklEquirectErrors, BadInputIsRefusedAndTheOldOutputKept) {
    std::string directory = testsupport::makeTempDir() + "/";
    writeFile(directory + "square.jpg", jpegOf(solid(64, 64, {1, 2, 3})));
    writeFile(directory + "text.jpg", "not a picture");
    // Also serves as the input of two cases below. Its eight bytes are no panorama, but those
    // cases must already fail on their arguments.
    writeFile(directory + "out.skl", "previous");
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {{"from-equirect", directory + "square.jpg", "-o", directory + "out.skl"}, 1,
         "skl: " + directory + "square.jpg is not a 360° panorama: 64 × 64 pixels and no photo-sphere metadata\n"},
        {{"from-equirect", directory + "text.jpg", "-o", directory + "out.skl"}, 1,
         directory + "text.jpg: not a JPEG, PNG or TIFF image"},
        {{"from-equirect", directory + "missing.jpg", "-o", directory + "out.skl"}, 1, "missing.jpg: cannot open"},
        {{"from-equirect", directory + "square.jpg", "-o", directory + "out.skl", "--size", "100"}, 2,
         "--size takes a power of two"},
        {{"from-equirect", directory + "square.jpg", "-o", directory + "out.skl", "--quality", "0"}, 2, "--quality"},
        {{"to-equirect", directory + "text.jpg", "-o", directory + "out.skl"}, 1,
         directory + "text.jpg: file is 13 bytes, shorter than its 24-byte size table"},
        {{"to-equirect", directory + "out.skl", "-o", directory + "out.skl", "--width", "1001"}, 2, "--width"},
        {{"render", directory + "text.jpg", "-o", directory + "out.skl", "--pitch", "91"}, 2, "--pitch"},
        {{"render", directory + "text.jpg", "-o", directory + "out.skl", "--size", "0x10"}, 2, "--size"},
        {{"render", directory + "text.jpg", "-o", directory + "out.skl", "--fov", "180"}, 2, "--fov"},
        {{"info"}, 2, "info takes one panorama file"},
        {{"unpack", directory + "out.skl"}, 2, "no output"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (auto& a : c.arguments) joined += a + " ";
        ToolRun run = skl(c.arguments);
        EXPECT_EQ(run.status, c.status) << joined << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << joined << "\n" << run.errors;
        // Checked after each case, so the command that touched the output is named in the failure.
        EXPECT_EQ(readFile(directory + "out.skl"), "previous") << joined;
    }
    // Runs after all the cases and so finds a temporary file left by whichever of them.
    for (auto& entry : fs::directory_iterator(directory))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

// Help is asked for without the arguments a command otherwise needs, and must still succeed. The
// text has to begin with the usage line of that very command, which rfind at position 0 checks.
TEST(SklHelp, EveryCommandHasHelp) {
    for (const char* command : {"pack", "unpack", "info", "from-equirect", "to-equirect", "render", "demo", "thumbnail"}) {
        ToolRun run = skl({command, "--help"});
        EXPECT_EQ(run.status, 0) << command;
        EXPECT_EQ(run.out.rfind(std::string("usage: skl ") + command, 0), 0u) << run.out;
    }
}

// ---------------------------------------------------------------------------------------------
// render, through the real program: it makes its own headless context.

TEST(SklRender, NeedsNoWindowLibraries) {
    // ldd lists the libraries the loader brings in, including those needed by other libraries. One
    // that the program opened later while running would not appear.
    ToolRun run = shell("ldd '" + sklProgram() + "'");
    ASSERT_EQ(run.status, 0) << run.out;
    // Shows that the list is a real one; on an empty output the checks below would pass without
    // meaning.
    EXPECT_NE(run.out.find("libEGL"), std::string::npos) << run.out;
    for (const char* library : {"libSDL2", "libgtk", "libgdk", "libX11"})
        EXPECT_EQ(run.out.find(library), std::string::npos) << library << " in\n" << run.out;
}

TEST(SklRender, EachViewDirectionShowsItsFace) {
    std::string directory = testsupport::makeTempDir() + "/";
    // In face order: behind, ahead, right, left, up, down. Each colour is unique, so a view
    // identifies its face.
    const std::array<std::array<uint8_t, 3>, 6> colours = {{{250, 0, 0}, {0, 250, 0}, {0, 0, 250},
                                                            {250, 250, 0}, {0, 250, 250}, {250, 0, 250}}};
    std::vector<std::string> faces;
    for (const auto& colour : colours) faces.push_back(jpegOf(solid(64, 64, colour)));
    writeFile(directory + "cube.skl", panoramaOf(faces));
    struct Case {
        double yaw, pitch;
        int face;
    };
    // Yaw turns to the right from ahead, so 90 shows face 2. 270 and -90 are the same direction
    // and both must show face 3.
    const Case cases[] = {{0, 0, 1}, {90, 0, 2}, {180, 0, 0}, {270, 0, 3}, {-90, 0, 3}, {0, 90, 4}, {0, -90, 5}};
    for (const Case& c : cases) {
        std::ostringstream command;
        // With a vertical field of 40 degrees the view reaches tan 20 * 64 / 48 = 0.49 to each
        // side, where a face reaches 1. The whole picture therefore lies on one face, and the
        // corners can be checked as well as the middle.
        command << "'" << sklProgram() << "' render '" << directory << "cube.skl' -o '" << directory
                << "view.png' --size 64x48 --fov 40 --yaw " << c.yaw << " --pitch " << c.pitch;
        ToolRun run = shell(command.str());
        ASSERT_EQ(run.status, 0) << command.str() << "\n" << run.out;
        TDecodedImage view = readPng(directory + "view.png");
        ASSERT_EQ(view.width, 64);
        ASSERT_EQ(view.height, 48);
        for (int y : {0, 24, 47})
            for (int x : {0, 32, 63})
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(view.row(y)[3 * x + k], colours[size_t(c.face)][size_t(k)], 6)
                        << "yaw " << c.yaw << " pitch " << c.pitch << ": expected face " << c.face << " at " << x
                        << ", " << y;
    }
}

// Pitches beyond 89.5 degrees are expected to give the same picture as 89.5, with the yaw still
// deciding which way round the pole is seen.
TEST(SklRender, AtThePolesTheViewStopsShortUprightFacingItsYaw) {
    // The zenith and nadir faces carry a mark in one quarter, so a view turned round differs.
    std::string directory = testsupport::makeTempDir() + "/";
    std::vector<std::string> faces;
    for (int face = 0; face < 6; ++face) {
        TDecodedImage image = solid(64, 64, {40, 40, 40});
        // Only the red channel of one quarter is raised, on faces 4 and 5. The quarter's corner
        // touches the middle of the face, so the mark is in sight at the pole and turns with the
        // view.
        if (face >= 4)
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) image.row(y)[3 * x] = 250;
        faces.push_back(jpegOf(image));
    }
    writeFile(directory + "poles.skl", panoramaOf(faces));
    // Returns the bytes of the PNG file, so the comparisons below ask for identical output and not
    // merely a similar picture.
    auto render = [&](double yaw, double pitch) {
        std::ostringstream command;
        command << "'" << sklProgram() << "' render '" << directory << "poles.skl' -o '" << directory
                << "view.png' --size 48x48 --fov 60 --yaw " << yaw << " --pitch " << pitch;
        ToolRun run = shell(command.str());
        EXPECT_EQ(run.status, 0) << command.str() << "\n" << run.out;
        return readFile(directory + "view.png");
    };
    for (double yaw : {0.0, 30.0, -135.0}) {
        for (double sign : {1.0, -1.0}) {
            std::string atTheLimit = render(yaw, sign * 89.5);
            EXPECT_EQ(render(yaw, sign * 89.9), atTheLimit) << "yaw " << yaw << ": pitch " << sign * 89.9;
            EXPECT_EQ(render(yaw, sign * 90), atTheLimit) << "yaw " << yaw << ": pitch " << sign * 90;
            // Without this check the two above would also pass if the mark were not drawn at all
            // or the yaw were ignored at the pole.
            EXPECT_NE(render(yaw + 180, sign * 89.5), atTheLimit)
                << "yaw " << yaw << ": the view from the other side must be turned round";
        }
    }
}

// Works out for each sampled pixel which direction the camera sees there, reads that direction
// from the source picture, and compares. This covers the conversion to faces and the drawing of
// them in one go.
TEST(SklRender, AViewOfAConvertedPanoramaMatchesTheEquirectangularImage) {
    std::string directory = testsupport::makeTempDir() + "/";
    TDecodedImage scene = demoEquirect(2048);
    writeFile(directory + "scene.jpg", jpegOf(scene));
    ASSERT_EQ(skl({"from-equirect", directory + "scene.jpg", "-o", directory + "scene.skl"}).status, 0);
    const int width = 160, height = 120;
    const double fov = 50;
    struct View {
        double yaw, pitch;
    };
    // Mirrored views, summed over all directions, show that the comparison can tell (the sky
    // alone is nearly symmetric).
    double allDifferences = 0, allMirrored = 0;
    // The views cross edges between faces: at yaw 40 the picture spans about 32 degrees to each
    // side and so passes the edge at 45. None looks straight up or down, where the frame below
    // could not be built.
    for (const View& v : {View{0, 0}, View{40, 12}, View{-135, -25}, View{200, 55}, View{75, -70}}) {
        std::ostringstream command;
        command << "'" << sklProgram() << "' render '" << directory << "scene.skl' -o '" << directory
                << "view.png' --size " << width << "x" << height << " --fov " << fov << " --yaw " << v.yaw
                << " --pitch " << v.pitch;
        ToolRun run = shell(command.str());
        ASSERT_EQ(run.status, 0) << run.out;
        TDecodedImage view = readPng(directory + "view.png");
        ASSERT_EQ(view.width, width);
        // The camera's frame: forward, up rebuilt from world Z, right = forward x up.
        TCADVec3 forward(std::sin(v.yaw * degree) * std::cos(v.pitch * degree),
                         std::cos(v.yaw * degree) * std::cos(v.pitch * degree), std::sin(v.pitch * degree));
        // For yaw and pitch 0 this is (0, 1, 0) x (0, 0, 1) = (1, 0, 0), east. It shrinks as the
        // view nears a pole, so it has to be brought back to unit length.
        TCADVec3 right = cross(forward, TCADVec3(0, 0, 1));
        normalize(right);
        // Needs no scaling, being the product of two unit vectors at right angles.
        TCADVec3 up = cross(right, forward);
        // Half the height of the picture plane at distance 1: the field of view is vertical, so
        // tan 25 = 0.466, and the half width is 0.466 * 160 / 120 = 0.622.
        double half = std::tan(fov / 2 * degree);
        double difference = 0, mirrored = 0;
        int count = 0;
        // Every third pixel each way gives 40 * 54 = 2160 samples for a view, enough for a mean.
        for (int y = 0; y < height; y += 3)
            for (int x = 0; x < width; x += 3) {
                double across = (2 * (x + 0.5) / width - 1) * half * width / height;
                // The sign is turned because rows count downwards: row 0 lies at the top and gives
                // a positive value.
                double upwards = (1 - 2 * (y + 0.5) / height) * half;
                TCADVec3 d = sum(forward, sum(scaled(across, right), scaled(upwards, up)));
                // The same pixel with left and right exchanged, which is what a mirrored drawing
                // would show there.
                TCADVec3 flipped = sum(forward, sum(scaled(-across, right), scaled(upwards, up)));
                auto expected = equirectSample(scene, d);
                auto wrong = equirectSample(scene, flipped);
                for (int c = 0; c < 3; ++c) {
                    difference += std::fabs(view.row(y)[3 * x + c] - expected[size_t(c)]);
                    mirrored += std::fabs(view.row(y)[3 * x + c] - wrong[size_t(c)]);
                }
                count += 3;
            }
        difference /= count;
        mirrored /= count;
        // Holds for each view by itself, so one bad direction cannot hide among good ones, while
        // the mirrored comparison is made on the sums only.
        EXPECT_LT(difference, 4.0) << "yaw " << v.yaw << " pitch " << v.pitch << ": mean difference";
        allDifferences += difference;
        allMirrored += mirrored;
    }
    EXPECT_GT(allMirrored, 3 * allDifferences);
}

// The table is right for the seven bytes of garbage, so the refusal must come from the face's
// content. The message quotes its first two bytes, and no picture may be left behind.
TEST(SklRender, ABrokenPanoramaIsRefusedNamingTheFace) {
    std::string directory = testsupport::makeTempDir() + "/";
    std::vector<std::string> faces(6, jpegOf(solid(16, 16, {5, 5, 5})));
    faces[4] = "garbage";
    writeFile(directory + "broken.skl", panoramaOf(faces));
    ToolRun run = shell("'" + sklProgram() + "' render '" + directory + "broken.skl' -o '" + directory + "v.png'");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find(directory + "broken.skl: face 4 (up) is not a JPEG image (it starts with \"ga\")"),
              std::string::npos)
        << run.out;
    EXPECT_FALSE(fs::exists(directory + "v.png"));
}

}  // namespace
