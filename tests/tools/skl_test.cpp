// The panorama tool: packing six JPEG images, refusing other input, its usage errors, and the
// demonstration panorama, whose faces must meet without seams and stand upright.
#include <gtest/gtest.h>
#include <png.h>
#include <algorithm>
#include <cmath>
#include <set>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "core/cubefaces.h"
#include "core/widepath.h"
#include "document/simpleproject.h"
#include "images/jpegencoder.h"
#include "images/jpegdecoder.h"
#include "tests/support/platform/gl_test_context.h"
#include "tests/tools/sklrun.h"
#include "tools/demoscene.h"
#include "tools/panoramafile.h"
#include "tools/sklcommands.h"

namespace {

namespace fs = std::filesystem;

// Runs the panorama tool's commands through skl() and judges them by exit status, error text and
// the files they leave. The pack tests build six JPEG files afresh for each test, let the test
// alter a path or the output name, and only then assemble the arguments. The demonstration tests
// make one panorama for the whole suite, cut it into its six faces by the size table, and look up
// pixels either by face position or by viewing direction. Directions have x to the east, y to the
// north and z up, and cubeFaceAt turns them into a face and a position on it.
std::string jpegOfColour(int size, uint8_t red, uint8_t green, uint8_t blue) {
    std::vector<uint8_t> pixels(size_t(size) * size * 3);
    for (size_t i = 0; i < pixels.size(); i += 3) {
        pixels[i] = red;
        pixels[i + 1] = green;
        pixels[i + 2] = blue;
    }
    return encodeJpeg(pixels, size, size, 90);
}

// Makes a 4 x 4 RGB image that is sound but no JPEG. The assertion inside returns from this helper
// only, so a calling test goes on after a failure here.
void writePng(const std::string& path) {
    png_image image;
    // libpng's simplified interface needs the structure zeroed and its version set before any
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 4;
    image.height = 4;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(4 * 4 * 3, 200);
    // The row stride of 0 tells libpng that the rows are tightly packed, which matches the 4 * 4 *
    // 3 bytes above.
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr)) << image.message;
}

// Every test gets its own directory and its own six faces, so a test may overwrite paths, faces or
// output without harming the next.
class SklPack : public ::testing::Test {
protected:
    void SetUp() override {
        directory = testsupport::makeTempDir() + "/";
        for (int i = 0; i < 6; ++i) {
            // The sides run 8, 16 up to 48 and the reds 0, 40 up to 200, so no two files are alike
            // and faces stored in the wrong order are noticed.
            faces.push_back(jpegOfColour(8 + 8 * i, uint8_t(40 * i), 100, 200));
            paths.push_back(directory + "face" + std::to_string(i) + ".jpg");
            writeFile(paths.back(), faces.back());
        }
        output = directory + "out.skl";
    }
    // Reads paths and output at the moment of the call, so a test must change them first.
    std::vector<std::string> packArguments() {
        std::vector<std::string> arguments{"pack"};
        arguments.insert(arguments.end(), paths.begin(), paths.end());
        arguments.insert(arguments.end(), {"-o", output});
        return arguments;
    }
    std::set<std::string> filesInDirectory() {
        std::set<std::string> names;
        for (auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename());
        return names;
    }
    std::string directory, output;
    std::vector<std::string> faces, paths;
};

TEST_F(SklPack, WritesTheSizeTableThenTheImagesInFaceOrder) {
    ToolRun run = skl(packArguments());
    ASSERT_EQ(run.status, 0) << run.errors;
    std::string bytes = readFile(output);
    // The table is six sizes of four bytes, 6 * 4 = 24, and the first image follows it directly.
    size_t offset = 24;
    for (int i = 0; i < 6; ++i) {
        // The bytes are read as unsigned, since a plain char of 0x80 or more could be negative and
        // spoil the sum.
        const unsigned char* entry = reinterpret_cast<const unsigned char*>(bytes.data()) + 4 * i;
        // Sizes are little-endian: the bytes 10 02 00 00 (hex) give 16 + 2 * 256 = 528. The top
        // byte is widened before its shift so that it cannot run into the sign bit of an int.
        uint32_t size = entry[0] | entry[1] << 8 | entry[2] << 16 | uint32_t(entry[3]) << 24;
        EXPECT_EQ(size, faces[i].size()) << "size " << i;
        EXPECT_EQ(bytes.substr(offset, size), faces[i]) << "image " << i;
        offset += size;
    }
    EXPECT_EQ(offset, bytes.size()) << "nothing after the sixth image";
    EXPECT_EQ(filesInDirectory().count("out.skl"), 1u);
    // Six inputs and the output make seven.
    EXPECT_EQ(filesInDirectory().size(), 7u) << "no temporary file left beside the output";
}

TEST_F(SklPack, RefusesInputThatIsNotAJpegImageAndKeepsTheOldOutput) {
    // The known old content shows afterwards whether a refused run touched the output.
    writeFile(output, "previous panorama");
    std::string png = directory + "picture.png";
    writePng(png);
    std::string text = directory + "notes.txt";
    writeFile(text, "just some text\n");
    std::string broken = directory + "broken.jpg";
    // The right first two bytes make this differ from the text file: it is expected to fail in
    // decoding, with another message, and not at the look at its start.
    writeFile(broken, faces[0].substr(0, 2) + std::string(200, 'x'));  // a start marker, then garbage
    struct Case {
        const char* name;
        std::string path, message;
    };
    const Case cases[] = {
        {"PNG image", png, "not a JPEG image"},
        {"text file", text, "not a JPEG image"},
        {"JPEG start marker then garbage", broken, "not a decodable JPEG image"},
        {"missing file", directory + "missing.jpg", "cannot open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the fourth input is bad, and each case overwrites the one before, so the other five
        // stay valid throughout.
        paths[3] = c.path;
        ToolRun run = skl(packArguments());
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.errors.find(c.path), std::string::npos) << "the message names the file: " << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << "got: " << run.errors;
        EXPECT_EQ(readFile(output), "previous panorama");
    }
    for (auto& name : filesInDirectory()) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST_F(SklPack, AnOutputThatCannotBeWrittenIsABadOutput) {
    // The parent directory does not exist, so the file cannot be created although all six inputs
    // are good.
    output = directory + "no such directory/out.skl";
    ToolRun run = skl(packArguments());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find(output), std::string::npos) << run.errors;
}

TEST(SklUsage, WrongArgumentsExitWithTwoAndOneLinePointingToHelp) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"unpack", "a.skl"},
        {"pack", "a.jpg", "b.jpg", "-o", "out.skl"},
        {"pack", "1", "2", "3", "4", "5", "6", "7", "-o", "out.skl"},
        {"pack", "1", "2", "3", "4", "5", "6"},
        {"pack", "1", "2", "3", "4", "5", "6", "-o"},
        {"pack", "1", "2", "3", "4", "5", "6", "-o", "a.skl", "-o", "b.skl"},
        {"pack", "1", "2", "3", "4", "5", "6", "-o", "out.skl", "--size", "64"},
        {"demo"},
        {"demo", "-o", "out.skl", "extra"},
        {"demo", "-o", "out.skl", "--size", "big"},
        {"demo", "-o", "out.skl", "--size", "4"},
        {"demo", "-o", "out.skl", "--size", "100000"},
        {"demo", "-o", "out.skl", "--quality", "3"},
    };
    // Status 2 stands for wrong arguments and 1 for bad files. The inputs named in these cases are
    // not created here, so a 2 also shows that the arguments are judged before an input is opened.
    for (const auto& arguments : cases) {
        std::string joined;
        for (auto& a : arguments) joined += a + " ";
        ToolRun run = skl(arguments);
        EXPECT_EQ(run.status, 2) << "skl " << joined;
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << "skl " << joined << ": " << run.errors;
        EXPECT_NE(run.errors.find(" --help)\n"), std::string::npos) << "skl " << joined << ": " << run.errors;
        // The name is relative, so this looks in the directory the test program runs in.
        EXPECT_FALSE(fs::exists("out.skl"));
    }
    ToolRun help = skl({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* part : {"usage: skl pack", "skl render IN.skl|PICTURE", "skl thumbnail -s SIZE IN.skl|PICTURE",
                             "360° picture", "equirectangular JPEG, PNG or TIFF"})
        EXPECT_NE(help.out.find(part), std::string::npos) << "expected \"" << part << "\" in skl --help, got:\n" << help.out;
}

// The demonstration panorama at a small size, decoded.
class SklDemo : public ::testing::Test {
protected:
    // pixelAt scales by this value, so it must stay the size passed to the demo command.
    static constexpr int side = 256;
    // The panorama is made once because the tests only read it. It is split here by the size table
    // and not by the unpack command, so these tests do not depend on that command.
    static void SetUpTestSuite() {
        directory = new std::string(testsupport::makeTempDir() + "/");
        ToolRun run = skl({"demo", "-o", *directory + "demo.skl", "--size", std::to_string(side)});
        ASSERT_EQ(run.status, 0) << run.errors;
        std::string bytes = readFile(*directory + "demo.skl");
        images = new std::vector<TDecodedImage>();
        size_t offset = 24;
        for (int i = 0; i < 6; ++i) {
            const unsigned char* entry = reinterpret_cast<const unsigned char*>(bytes.data()) + 4 * i;
            uint32_t size = entry[0] | entry[1] << 8 | entry[2] << 16 | uint32_t(entry[3]) << 24;
            std::string face = *directory + "face" + std::to_string(i) + ".jpg";
            writeFile(face, bytes.substr(offset, size));
            offset += size;
            images->push_back(decodeJpegFile(face, 4096));
        }
    }
    static void TearDownTestSuite() {
        delete images;
        delete directory;
    }

    // Takes s and t from 0 to 1 across and down the face. With 256 pixels, 0.5 gives pixel 128,
    // and exactly 1 would give 256, which the clamp brings back to 255.
    static const uint8_t* pixelAt(int face, double s, double t) {
        int x = std::clamp(int(s * side), 0, side - 1), y = std::clamp(int(t * side), 0, side - 1);
        return (*images)[face].row(y) + size_t(x) * 3;
    }
    // The direction need not have unit length; callers pass sums such as (0.2, 1, 0.3).
    static const uint8_t* pixelShowing(const TCADVec3& direction) {
        int face;
        double s, t;
        cubeFaceAt(direction, face, s, t);
        return pixelAt(face, s, t);
    }

    static std::string* directory;
    static std::vector<TDecodedImage>* images;
};
std::string* SklDemo::directory = nullptr;
std::vector<TDecodedImage>* SklDemo::images = nullptr;

TEST_F(SklDemo, WritesSixSquareFacesThatALoaderTakes) {
    ASSERT_EQ(images->size(), 6u);
    for (auto& image : *images) {
        EXPECT_EQ(image.width, side);
        EXPECT_EQ(image.height, side);
    }
    // The context has to be current before the project loads its faces, so that OpenGL calls made
    // on the way have one to work on.
    testsupport::ensureGLContext();
    SimpleProject project;
    EXPECT_NO_THROW(project.loadPanorama(wideFromUtf8(*directory + "demo.skl")));
    EXPECT_EQ(project.faces.size(), 6u);
}

TEST_F(SklDemo, NeighbouringFacesMeetWithoutSeams) {
    // Each edge pixel against the pixel just across the edge on the neighbouring face, and, to
    // show that the comparison can tell, against the pixel a mirrored neighbour would put there.
    double matched = 0, mirrored = 0;
    int count = 0;
    for (int face = 0; face < 6; ++face) {
        for (int k = 0; k < side; ++k) {
            // These are pixel centres in face units. For side 256, the outermost pixel lies at 0.5
            // / 256 = 0.00195 and the point across the edge at -0.00195, one whole pixel apart.
            double along = (k + 0.5) / side, inside = 0.5 / side, outside = -0.5 / side;
            // Each row holds s and t of the edge pixel, then s and t of the point just outside,
            // for the low and high s edges and then the low and high t edges.
            const double edges[4][4] = {{inside, along, outside, along},
                                        {1 - inside, along, 1 - outside, along},
                                        {along, inside, along, outside},
                                        {along, 1 - inside, along, 1 - outside}};
            for (const auto& e : edges) {
                const uint8_t* here = pixelAt(face, e[0], e[1]);
                int neighbour;
                double s, t;
                // A position slightly outside the face still gives a direction, and that direction
                // belongs to the neighbour. The assertion below holds this to be so.
                cubeFaceAt(cubeDirection(face, e[2], e[3]), neighbour, s, t);
                ASSERT_NE(neighbour, face);
                const uint8_t* across = pixelAt(neighbour, s, t);
                const uint8_t* wrong = pixelAt(neighbour, 1 - s, t);
                for (int c = 0; c < 3; ++c) {
                    matched += std::abs(int(here[c]) - int(across[c]));
                    mirrored += std::abs(int(here[c]) - int(wrong[c]));
                }
                // Three channels are counted for each pair, so both results are mean differences
                // per channel.
                count += 3;
            }
        }
    }
    matched /= count;
    mirrored /= count;
    EXPECT_LT(matched, 4.0) << "mean difference across the edges";
    // This needs detail along the edges: on a plain picture both means would be near zero and the
    // check above would prove nothing. With matched at 2, mirrored has to exceed 6.
    EXPECT_GT(mirrored, 3 * matched) << "mirrored neighbours would differ more";
}

TEST_F(SklDemo, SkyIsAboveGroundBelowAndTheSunInTheNorthEast) {
    // The two tests exclude each other. (120, 160, 220) is sky, since 220 > 150 and 220 > 160;
    // (100, 120, 60) is ground, since 70 < 120.
    auto isSky = [](const uint8_t* p) { return p[2] > p[0] + 30 && p[2] > p[1]; };
    auto isGround = [](const uint8_t* p) { return p[2] + 10 < std::max(p[0], p[1]); };
    const TCADVec3 horizontal[4] = {{0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {-1, 0, 0}};
    for (const TCADVec3& h : horizontal) {
        for (double height : {0.3, 0.6, 0.95}) {
            // The small sideways part turns the direction about 11 degrees off the compass axis:
            // north at height 0.3 becomes (0.2, 1, 0.3). As the height stays below 1, these
            // samples lie on the side faces, and the top and bottom faces are left to the two
            // checks after the loop.
            EXPECT_TRUE(isSky(pixelShowing(sum(h, TCADVec3(0.2 * h.y, 0.2 * h.x, height)))))
                << "above the horizon towards " << h.x << ", " << h.y << " at " << height;
            EXPECT_TRUE(isGround(pixelShowing(sum(h, TCADVec3(0.2 * h.y, 0.2 * h.x, -height)))))
                << "below the horizon towards " << h.x << ", " << h.y << " at " << height;
        }
    }
    EXPECT_TRUE(isSky(pixelShowing({0.1, 0.1, 1}))) << "the zenith";
    EXPECT_TRUE(isGround(pixelShowing({0.1, 0.1, -1}))) << "the nadir";
    // The sun: azimuth 40 degrees from north towards east, 30 degrees high.
    const double degree = 3.14159265358979 / 180;
    // Gives about (0.557, 0.663, 0.5), a vector of unit length.
    TCADVec3 sun(std::sin(40 * degree) * std::cos(30 * degree), std::cos(40 * degree) * std::cos(30 * degree),
                 std::sin(30 * degree));
    const uint8_t* p = pixelShowing(sun);
    // Blue is left unchecked, so a yellowish sun passes too.
    EXPECT_GT(p[0], 235);
    EXPECT_GT(p[1], 235);
}

TEST_F(SklDemo, TheCompassLettersStandAboveTheHorizon) {
    // The middle of each letter's box is crossed by a stroke (white), drawn in the letter's direction.
    const double degree = 3.14159265358979 / 180;
    const char* names[4] = {"N", "E", "S", "W"};
    const double azimuths[4] = {0, 90, 180, -90};
    for (int i = 0; i < 4; ++i) {
        int white = 0;
        for (int step = 0; step <= 20; ++step) {
            // Covers 6 to 13 degrees in steps of 0.35, which is finer than one pixel of a
            // 256-pixel face (about 0.42 to 0.45 degrees here), so a stroke one pixel thick is not
            // stepped over.
            double elevation = (6 + 7 * step / 20.0) * degree;
            TCADVec3 d(std::sin(azimuths[i] * degree) * std::cos(elevation),
                       std::cos(azimuths[i] * degree) * std::cos(elevation), std::sin(elevation));
            const uint8_t* p = pixelShowing(d);
            white += p[0] > 180 && p[1] > 180 && p[2] > 180;
        }
        EXPECT_GT(white, 0) << "no stroke of " << names[i] << " on its vertical through the middle";
    }
    // Half-way between the letters there is none.
    for (double azimuth : {45.0, 135.0, -135.0, -45.0}) {
        // Uses the same heights as for the letters, so a letter drawn at a wrong azimuth would be
        // caught here.
        for (int step = 0; step <= 20; ++step) {
            double elevation = (6 + 7 * step / 20.0) * degree;
            TCADVec3 d(std::sin(azimuth * degree) * std::cos(elevation), std::cos(azimuth * degree) * std::cos(elevation),
                       std::sin(elevation));
            const uint8_t* p = pixelShowing(d);
            EXPECT_FALSE(p[0] > 180 && p[1] > 180 && p[2] > 180) << "at azimuth " << azimuth;
        }
    }
}

}  // namespace
