// The cube layouts of the panorama tool: the placement of each face in the OpenGL cube map
// sampled by directions, round trips through every layout, marks on generated cube maps that
// must show in the direction the OpenGL table gives, lossless turns, and the seam check of
// `skl info` and `skl fix` on a good file, a turned face and a swapped pair.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include "core/cubefaces.h"
#include "images/imagetransform.h"
#include "images/jpegdecoder.h"
#include "images/jpegencoder.h"
#include "images/pngimage.h"
#include "tests/support/core/temp_dir.h"
#include "tests/tools/sklrun.h"
#include "tools/cubelayouts.h"
#include "tools/panoramacheck.h"
#include "tools/panoramafile.h"

namespace {

namespace fs = std::filesystem;
constexpr double pi = 3.14159265358979323846;

// Dropping alpha leaves three bytes per pixel, which the tests below rely on when they address a
// channel as row(y)[3 * x + k].
TDecodedImage readPng(const std::string& path) {
    std::string bytes = readFile(path);
    TDecodedImage image = decodePngMemory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), path,
                                          1 << 16, false);
    dropAlpha(image);
    return image;
}

// OpenGL's cube-map face selection, written out here on its own: the cube-map face (px nx py ny
// pz nz) and (s, t) of a direction in the cube map's frame.
void openglFaceAt(const TCADVec3& r, int& face, double& s, double& t) {
    // sc and tc are the coordinates across the face and ma is the size of the largest component.
    // Dividing by ma means the direction need not have unit length. For (2, 1, -1) x is largest,
    // so the face is 0 (px), sc = 1 and tc = -1, which gives s = 0.75 and t = 0.25.
    double ax = std::fabs(r.x), ay = std::fabs(r.y), az = std::fabs(r.z), sc, tc, ma;
    // On a tie x wins over y and y over z. A zero vector would end in a division by zero, so
    // callers must pass a real direction.
    if (ax >= ay && ax >= az) {
        face = r.x > 0 ? 0 : 1, ma = ax, sc = r.x > 0 ? -r.z : r.z, tc = -r.y;
    } else if (ay >= az) {
        face = r.y > 0 ? 2 : 3, ma = ay, sc = r.x, tc = r.y > 0 ? r.z : -r.z;
    } else {
        face = r.z > 0 ? 4 : 5, ma = az, sc = r.z > 0 ? r.x : -r.x, tc = -r.y;
    }
    // sc / ma lies between -1 and 1; this moves it to the range 0 to 1.
    s = (sc / ma + 1) / 2;
    t = (tc / ma + 1) / 2;
}

// The inverse: the cube-map direction of (s, t) on cube-map face `face`.
TCADVec3 openglDirection(int face, double s, double t) {
    // The component along the face's axis is always 1 or -1, so the result is not of unit length.
    // Face 0 at (0.75, 0.25) gives sc = 0.5, tc = -0.5 and the direction (1, 0.5, -0.5), which
    // openglFaceAt turns back into the same face and point.
    double sc = 2 * s - 1, tc = 2 * t - 1;
    switch (face) {
    case 0: return {1, -tc, -sc};
    case 1: return {-1, -tc, sc};
    case 2: return {sc, 1, tc};
    case 3: return {sc, -1, -tc};
    case 4: return {sc, -tc, 1};
    default: return {-sc, -tc, -1};
    }
}

// The viewer's frame of each --ahead, as the README states it: right, ahead and up as cube-map
// axes.
struct AheadFrame {
    CubemapAhead ahead;
    const char* name;
    // Three unit vectors at right angles, so dot products are enough to change into the viewer's
    // frame, and adding the vectors scaled by the viewer's coordinates changes back.
    TCADVec3 right, forward, up;
};
// Later tests pick rows by index, with pz expected at 0, so the order matters. In each row right x
// forward is minus up, because the cube map's frame has the opposite handedness to the viewer's; a
// row with the other sign would show the picture mirrored.
const AheadFrame aheadFrames[] = {
    {CubemapAhead::PZ, "pz", {1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {CubemapAhead::NZ, "nz", {-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {CubemapAhead::PX, "px", {0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    {CubemapAhead::NX, "nx", {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
};

// In the viewer's frame x is right, y is ahead and z is up. With nz ahead, the cube-map direction
// (0, 0, -1) becomes (0, 1, 0), straight ahead.
TCADVec3 toViewer(const AheadFrame& frame, const TCADVec3& v) {
    return {dot(v, frame.right), dot(v, frame.forward), dot(v, frame.up)};
}

TEST(CubeLayouts, EachPanoramaFaceIsTheCubeMapFaceTheOpenGLTableGivesForItsDirections) {
    // The fixed seed gives the same directions on every run with the same library, so a failure
    // can be repeated.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(-1, 1);
    for (const AheadFrame& frame : aheadFrames) {
        SCOPED_TRACE(frame.name);
        // The list is indexed by panorama face. Each entry names the cube-map square that fills
        // the face and the transform that leads from a point on the face to the point on that
        // square.
        CubePlacements placements = placementsOf(cubemapSquares(frame.ahead));
        for (int i = 0; i < 2000; ++i) {
            TCADVec3 direction(unit(random), unit(random), unit(random));
            // A vector this short gives no dependable direction, and a zero one would divide by
            // zero.
            if (length(direction) < 0.1) continue;
            int cubeFace;
            double cs, ct;
            openglFaceAt(direction, cubeFace, cs, ct);
            int face;
            double s, t;
            // The same direction goes through the panorama's own face selection, after the change
            // of frame. The placement must then lead from this face and point to what openglFaceAt
            // found.
            cubeFaceAt(toViewer(frame, direction), face, s, t);
            // At an edge two faces fit equally well, and the two selections may settle the tie
            // differently without either being wrong.
            if (std::min({cs, ct, 1 - cs, 1 - ct, s, t, 1 - s, 1 - t}) < 1e-6) continue;  // on an edge
            // This is fatal because coordinates on two different squares mean nothing next to each
            // other.
            ASSERT_EQ(placements[size_t(face)].square, cubeFace) << "panorama face " << face;
            double gotS, gotT;
            transformedPoint(placements[size_t(face)].transform, s, t, gotS, gotT);
            EXPECT_NEAR(gotS, cs, 1e-9);
            EXPECT_NEAR(gotT, ct, 1e-9);
        }
    }
}

TEST(CubeLayouts, ImageTransformsComposeAndInvert) {
    TDecodedImage image;
    image.width = 3, image.height = 2, image.bytesPerPixel = 3;
    image.pixels.resize(18);
    // The 18 bytes run from 0 to 119 and are all different, so a pixel that lands in the wrong
    // place always changes the result.
    for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = uint8_t(i * 7);
    for (ImageTransform a : allImageTransforms) {
        TDecodedImage once = transformImage(image, a);
        EXPECT_EQ(transformImage(once, inverseTransform(a)).pixels, image.pixels);
        // The order counts: composedTransform(a, b) stands for a first and b second. Every pair is
        // tried, since swapping the two often gives another turn.
        for (ImageTransform b : allImageTransforms)
            EXPECT_EQ(transformImage(transformImage(image, a), b).pixels,
                      transformImage(image, composedTransform(a, b)).pixels);
    }
}

// A picture with structure everywhere (so that a wrong turn shows), `side` pixels square.
TDecodedImage pattern(int side, int seed) {
    TDecodedImage image;
    image.width = image.height = side;
    image.pixels.resize(size_t(side) * side * 3);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            unsigned char* p = image.row(y) + 3 * x;
            // Red grows with x and green with y, so a turn or mirror is visible anywhere in the
            // picture. The seed shifts blue to tell faces apart; the sum is cut to a byte and
            // wraps past 255, so seed 9 starts at 360 - 256 = 104.
            p[0] = uint8_t(x * 255 / side), p[1] = uint8_t(y * 255 / side), p[2] = uint8_t(seed * 40 + (x ^ y));
        }
    return image;
}

TEST(CubeLayouts, TurboJpegTurnsAreTheDecodedTurnsWhenWholeBlocks) {
    // The coefficients move exactly; the inverse DCT's rounding may differ by a level.
    std::string jpeg = encodeJpeg(pattern(64, 1).pixels, 64, 64, 90, true);
    // The turned files are compared with turns of this decoded image, not of the original pattern,
    // so the loss of the first encoding plays no part.
    TDecodedImage decoded = decodeJpegBytes(jpeg, 64);
    for (ImageTransform transform : allImageTransforms) {
        std::string turned;
        ASSERT_TRUE(transformJpegLossless(jpeg, transform, 64, turned));
        std::vector<unsigned char> got = decodeJpegBytes(turned, 64).pixels, want = transformImage(decoded, transform).pixels;
        ASSERT_EQ(got.size(), want.size());
        int largest = 0;
        for (size_t i = 0; i < got.size(); ++i) largest = std::max(largest, std::abs(int(got[i]) - int(want[i])));
        EXPECT_LE(largest, 2) << transformAction(transform);
        std::string back;
        ASSERT_TRUE(transformJpegLossless(turned, inverseTransform(transform), 64, back));
        // Turning back restores the same coefficients, so the decoded pixels are equal here,
        // without the tolerance used above.
        EXPECT_EQ(decodeJpegBytes(back, 64).pixels, decoded.pixels) << "turned back exactly";
    }
    // 40 pixels are two and a half MCUs, so the right and bottom edges hold partial blocks.
    std::string ragged = encodeJpeg(pattern(40, 1).pixels, 40, 40, 90);  // 4:2:0, MCUs of 16
    std::string turned;
    // False means that the turn cannot be done without loss: a quarter turn would bring a partial
    // edge to the left or top, where JPEG has no place for one. A transpose keeps the top left
    // corner and swaps the right and bottom edges, so it still works.
    EXPECT_FALSE(transformJpegLossless(ragged, ImageTransform::Rotate90, 64, turned));
    EXPECT_TRUE(transformJpegLossless(ragged, ImageTransform::Transpose, 64, turned));
    // An exception is kept for input that is refused outright: a 64-pixel image against a limit of
    // 32, and bytes that are no JPEG. Callers must handle it apart from the false above.
    EXPECT_THROW(transformJpegLossless(jpeg, ImageTransform::Rotate90, 32, turned), std::runtime_error);
    EXPECT_THROW(transformJpegLossless("not a jpeg", ImageTransform::Rotate90, 64, turned), std::runtime_error);
}

class SklLayouts : public ::testing::Test {
protected:
    // Each test gets its own directory and its own demo panorama. A failed ASSERT here keeps
    // googletest from running the test body, so the tests can rely on demo.skl being there.
    void SetUp() override {
        directory = testsupport::makeTempDir() + "/";
        ToolRun run = skl({"demo", "-o", directory + "demo.skl", "--size", "128"});
        ASSERT_EQ(run.status, 0) << run.errors;
    }
    // Splits the panorama into its six JPEG faces and decodes them in panorama order, so index i
    // of the result is face i.
    std::vector<TDecodedImage> decodedFaces(const std::string& path) {
        std::vector<std::string> faces = panoramaFaces(readFile(path), path);
        std::vector<TDecodedImage> decoded;
        for (const std::string& face : faces) decoded.push_back(decodeJpegBytes(face, 4096));
        return decoded;
    }
    // Different sizes are recorded as a failure, and the loop stops at the shorter image. The
    // divisor is at least 1, so an empty image gives 0 instead of a division by zero.
    static double meanDifference(const TDecodedImage& a, const TDecodedImage& b) {
        EXPECT_EQ(a.pixels.size(), b.pixels.size());
        double sum = 0;
        for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) sum += std::abs(int(a.pixels[i]) - int(b.pixels[i]));
        return sum / double(std::max<size_t>(1, a.pixels.size()));
    }
    // Ends with a slash, so file names can be appended directly.
    std::string directory;
};

TEST_F(SklLayouts, EachLayoutRoundTrips) {
    struct Case {
        const char* layout;
        const char* ahead;  // or empty
        const char* target;
        bool byteExact;     // cube-map faces of whole MCUs: the panorama comes back byte for byte
    };
    // The cross has no --ahead here because the tool refuses that option for it. The image layouts
    // are not byte exact, since their squares have to be encoded as JPEG again on the way back.
    const Case cases[] = {
        {"faces", "", "faces", true},       {"cubemap", "", "cm", true},        {"cubemap", "nz", "cmnz", true},
        {"cubemap", "px", "cmpx", true},    {"cubemap", "nx", "cmnx", true},    {"cross", "", "cross.png", false},
        {"strip", "", "strip.png", false},  {"strip", "nz", "stripnz.png", false}, {"cross", "", "cross.jpg", false},
    };
    const std::string original = directory + "demo.skl";
    std::vector<TDecodedImage> want = decodedFaces(original);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " " + c.ahead + " " + c.target);
        std::string target = directory + c.target;
        std::vector<std::string> unpack = {"unpack", original, "--to", c.layout, "-o", target};
        // The same --ahead has to go to unpack and to pack. With different ones the faces would
        // come back in other places or turned.
        if (*c.ahead) unpack.insert(unpack.end(), {"--ahead", c.ahead});
        ToolRun run = skl(unpack);
        ASSERT_EQ(run.status, 0) << run.errors;
        // The arguments follow what unpack wrote: a directory of numbered faces, a directory of
        // faces named by axis, or one image file. The six files must be listed in the order the
        // layout defines.
        std::vector<std::string> pack = {"pack", "--from", c.layout};
        if (std::string(c.layout) == "faces")
            for (int i = 0; i < 6; ++i) pack.push_back(target + "/face" + std::to_string(i) + ".jpg");
        else if (std::string(c.layout) == "cubemap")
            for (const char* name : cubemapFaceNames) pack.push_back(target + "/" + name + ".jpg");
        else
            pack.push_back(target);
        pack.insert(pack.end(), {"-o", directory + "back.skl"});
        if (*c.ahead) pack.insert(pack.end(), {"--ahead", c.ahead});
        run = skl(pack);
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "") << "no face needed coding again";
        if (c.byteExact) {
            // The demo's 128-pixel faces are whole MCUs, so they are turned without decoding and
            // turned back to the same bytes. back.skl is overwritten by each case, so it always
            // belongs to the current one.
            EXPECT_EQ(readFile(directory + "back.skl"), readFile(original));
            continue;
        }
        std::vector<TDecodedImage> got = decodedFaces(directory + "back.skl");
        // Encoding the faces again costs a little quality, which the small bound allows. A face in
        // the wrong place or turned should differ by much more.
        for (int i = 0; i < 6; ++i) EXPECT_LT(meanDifference(got[size_t(i)], want[size_t(i)]), 3.0) << "face " << i;
        if (std::string(c.target).find(".png") != std::string::npos) {
            // The image holds the panorama's own pixels: cutting it again gives them exactly.
            TDecodedImage image = readPng(target);
            int side = want[0].width;
            // The cross is three squares high and the strip one: 384 and 128 pixels for the demo's
            // 128-pixel faces.
            EXPECT_EQ(image.height, std::string(c.layout) == "cross" ? 3 * side : side);
        }
        run = skl({"info", directory + "back.skl"});
        EXPECT_NE(run.out.find("edges: the twelve edges meet"), std::string::npos) << run.out;
    }
}

TEST_F(SklLayouts, FacesOfPartialBlocksAreCodedAgainAndSaidSo) {
    // 40-pixel faces in 4:2:0 are not whole MCUs of 16: the turned ones are decoded and encoded.
    std::vector<std::string> paths;
    // The paths are collected in the order of cubemapFaceNames, which is the order pack expects.
    // The six patterns do not meet at their edges, and pack still has to accept them.
    for (int i = 0; i < 6; ++i) {
        paths.push_back(directory + cubemapFaceNames[i] + ".jpg");
        writeFile(paths.back(), encodeJpeg(pattern(40, i).pixels, 40, 40, 90));
    }
    std::vector<std::string> arguments = {"pack", "--from", "cubemap"};
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    arguments.insert(arguments.end(), {"-o", directory + "out.skl"});
    ToolRun run = skl(arguments);
    ASSERT_EQ(run.status, 0) << run.errors;
    // The run succeeds, but the loss of quality must not go unmentioned, so the notice is looked
    // for in the error stream.
    EXPECT_NE(run.errors.find("encoded again at quality 95"), std::string::npos) << run.errors;
}

TEST_F(SklLayouts, UsageErrorsOfTheLayoutOptions) {
    const std::string in = directory + "demo.skl";
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // "a" and "x" are not created, so these errors must come before a file is opened. The --ahead
    // py and --quality cases also have too few images; the bad option has to be the one reported.
    const Case cases[] = {
        {{"pack", "--from", "hexagon", "a", "-o", "x"}, "--from takes faces, cubemap, cross or strip"},
        {{"pack", "--from", "cubemap", "a", "-o", "x"}, "takes six face images, got 1"},
        {{"pack", "--from", "cross", "a", "b", "-o", "x"}, "takes one image, got 2"},
        {{"pack", "--from", "cross", "--ahead", "nz", "a", "-o", "x"}, "--ahead goes with --from cubemap or strip"},
        {{"pack", "--from", "cubemap", "--ahead", "py", "a", "-o", "x"}, "--ahead takes pz, nz, px or nx"},
        {{"pack", "--from", "cubemap", "--quality", "80", "a", "-o", "x"}, "--quality goes with --from cross or strip"},
        {{"unpack", in, "--to", "cross", "--quality", "0", "-o", "x"}, "--quality takes a whole number"},
        {{"fix", in}, "no output"},
    };
    for (const Case& c : cases) {
        ToolRun run = skl(c.arguments);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    }
}

// Cube maps whose faces carry a coloured mark at known (s, t); in every layout each mark must
// show in the direction the OpenGL table gives, as the viewer draws it.
TEST_F(SklLayouts, MarksShowInTheDirectionsOfTheOpenGLTable) {
    const int side = 64;
    // The mark lies off the centre, so a misplaced face shows: mirrored left to right it would be
    // at s = 0.7 and the view below would find plain grey.
    const double markS = 0.3, markT = 0.65;
    // Any two of these colours differ by 200 or more in at least one channel, and each is far from
    // the grey background, so the tolerance of 30 cannot confuse them.
    const std::array<std::array<uint8_t, 3>, 6> colours = {{{230, 20, 20}, {20, 220, 20}, {20, 20, 230},
                                                            {230, 230, 20}, {20, 230, 230}, {230, 20, 230}}};
    std::vector<TDecodedImage> cubeFaces;
    for (int face = 0; face < 6; ++face) {
        TDecodedImage image;
        image.width = image.height = side;
        image.pixels.assign(size_t(side) * side * 3, 128);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                if (std::hypot((x + 0.5) / side - markS, (y + 0.5) / side - markT) < 0.08)
                    for (int k = 0; k < 3; ++k) image.row(y)[3 * x + k] = colours[size_t(face)][size_t(k)];
        cubeFaces.push_back(image);
    }
    // The cube map as six files, as a strip and as a cross (made from the OpenGL table and the
    // cross's own definition, by sampling, not through the tool's placements).
    for (int face = 0; face < 6; ++face)
        writeFile(directory + cubemapFaceNames[face] + ".jpg", encodeJpeg(cubeFaces[size_t(face)].pixels, side, side, 95, true));
    // Six squares side by side in cube-map order. Row y starts at y * 6 * side pixels and each
    // face is side pixels further on: row 1 of face 2 starts at pixel 384 + 128 = 512, which is
    // byte 1536.
    std::vector<uint8_t> strip(size_t(6 * side) * side * 3);
    for (int face = 0; face < 6; ++face)
        for (int y = 0; y < side; ++y)
            std::copy_n(cubeFaces[size_t(face)].row(y), side * 3, strip.begin() + (size_t(y) * 6 * side + size_t(face) * side) * 3);
    writeFile(directory + "strip.png", encodePng(strip, 6 * side, side, 3));
    // The cross with ahead = pz: its squares as views from the centre in the viewer's frame.
    const AheadFrame& pz = aheadFrames[0];
    struct CrossCell {
        int column, row;
        // The direction through the middle of the square, and the directions in which the image
        // runs to the right and downwards, in the viewer's frame.
        TCADVec3 outward, right, down;
    };
    // The middle row shows left, ahead, right and behind; up and down sit above and below ahead.
    // The image of the up square runs down towards ahead, so that its lower edge meets the top of
    // the ahead square.
    const CrossCell cells[] = {{1, 0, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {0, 1, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
                               {1, 1, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {2, 1, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
                               {3, 1, {0, -1, 0}, {-1, 0, 0}, {0, 0, -1}}, {1, 2, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}}};
    // The grid has twelve squares and six are filled; the rest stay black.
    std::vector<uint8_t> cross(size_t(4 * side) * 3 * side * 3, 0);
    for (const CrossCell& cell : cells)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                // Pixel centres run from -0.984 to 0.984 for 64 pixels and never reach 1, so a
                // sample does not fall on the edge between two faces.
                double u = 2 * (x + 0.5) / side - 1, v = 2 * (y + 0.5) / side - 1;
                TCADVec3 viewer = cell.outward + scaled(u, cell.right) + scaled(v, cell.down);
                // Back to the cube map's frame (pz: x = X, y = Z, z = Y).
                TCADVec3 cube = scaled(viewer.x, pz.right) + scaled(viewer.y, pz.forward) + scaled(viewer.z, pz.up);
                int face;
                double s, t;
                openglFaceAt(cube, face, s, t);
                const TDecodedImage& source = cubeFaces[size_t(face)];
                // Takes the nearest source pixel. The limit keeps the index inside the image
                // should rounding bring s or t up to 1.
                int sx = std::min(side - 1, int(s * side)), sy = std::min(side - 1, int(t * side));
                std::copy_n(source.row(sy) + 3 * sx, 3,
                            cross.begin() + (size_t(cell.row * side + y) * 4 * side + size_t(cell.column * side + x)) * 3);
            }
    writeFile(directory + "cross.png", encodePng(cross, 4 * side, 3 * side, 3));

    struct Case {
        const char* layout;
        int frame;  // index into aheadFrames
    };
    // The second value selects a row of aheadFrames: 0 is pz, 1 is nz and 2 is px. The cross was
    // drawn above with pz ahead, so 0 is the one that fits it.
    const Case cases[] = {{"cubemap", 0}, {"cubemap", 1}, {"cubemap", 2}, {"strip", 1}, {"cross", 0}};
    for (const Case& c : cases) {
        const AheadFrame& frame = aheadFrames[c.frame];
        SCOPED_TRACE(std::string(c.layout) + " --ahead " + frame.name);
        std::vector<std::string> pack = {"pack", "--from", c.layout};
        if (std::string(c.layout) == "cubemap")
            for (const char* name : cubemapFaceNames) pack.push_back(directory + name + ".jpg");
        else
            pack.push_back(directory + c.layout + ".png");
        pack.insert(pack.end(), {"-o", directory + "marks.skl"});
        // The cross always takes its frame from the layout itself, and pack refuses --ahead for
        // it.
        if (std::string(c.layout) != "cross") pack.insert(pack.end(), {"--ahead", frame.name});
        ToolRun packed = skl(pack);
        ASSERT_EQ(packed.status, 0) << packed.errors;
        for (int face = 0; face < 6; ++face) {
            TCADVec3 d = toViewer(frame, openglDirection(face, markS, markT));
            // Yaw is measured from ahead towards the right and pitch upwards. The mark on pz with
            // pz ahead has the viewer direction (-0.4, 1, -0.3), so yaw is about -21.8 and pitch
            // about -15.6 degrees.
            double yaw = std::atan2(d.x, d.y) * 180 / pi, pitch = std::atan2(d.z, std::hypot(d.x, d.y)) * 180 / pi;
            std::ostringstream command;
            command << "'" << sklProgram() << "' render '" << directory << "marks.skl' -o '" << directory
                    << "view.png' --size 16x16 --fov 4 --yaw " << yaw << " --pitch " << pitch;
            ToolRun run = shell(command.str());
            ASSERT_EQ(run.status, 0) << command.str() << "\n" << run.out;
            // A view 4 degrees wide reaches about 0.035 from its middle, on a scale where half a
            // face is 1. The mark's radius is 0.16 on that scale, so the middle pixel lies well
            // inside it and shows its plain colour.
            TDecodedImage view = readPng(directory + "view.png");
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(view.row(8)[3 * 8 + k], colours[size_t(face)][size_t(k)], 30)
                    << "mark of " << cubemapFaceNames[face] << " at yaw " << yaw << " pitch " << pitch;
        }
    }
}

// Every cube-map face carries an "F" (no turn or mirror of it is another): seen in the viewer,
// each face must read as the picture it is, never mirrored, whichever face --ahead names. The
// turn of each --ahead is written out here: the yaw at which the viewer faces pz (pz 0, nz half
// round, px a quarter left of it, nx a quarter right), and from there the OpenGL cube map's own
// arrangement: px to the right, nx to the left, nz behind, py above and ny below, each upright
// as a picture seen from the centre.
TEST_F(SklLayouts, LettersOnTheFacesReadTheSameWayWhicheverFaceIsAhead) {
    const int side = 64;
    const std::array<std::array<uint8_t, 3>, 6> colours = {{{230, 20, 20}, {20, 200, 20}, {20, 20, 230},
                                                            {220, 220, 20}, {20, 220, 220}, {220, 20, 220}}};
    std::vector<TDecodedImage> letters;
    for (int face = 0; face < 6; ++face) {
        TDecodedImage image;
        image.width = image.height = side;
        image.pixels.assign(size_t(side) * side * 3, 110);
        // The upper bounds are exclusive, so fill(16, 26, 10, 54) colours columns 16 to 25 and
        // rows 10 to 53.
        auto fill = [&](int x0, int x1, int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    for (int k = 0; k < 3; ++k) image.row(y)[3 * x + k] = colours[size_t(face)][size_t(k)];
        };
        fill(16, 26, 10, 54);  // the stem
        fill(16, 50, 10, 20);  // the top bar
        fill(16, 42, 28, 37);  // the middle bar
        letters.push_back(image);
        writeFile(directory + cubemapFaceNames[face] + ".jpg", encodeJpeg(image.pixels, side, side, 95, true));
    }
    struct Ahead {
        const char* name;
        double pzYaw;
    } aheads[] = {{"pz", 0}, {"nz", 180}, {"px", -90}, {"nx", 90}};
    // px nx py ny pz nz: yaw from the view facing pz, and pitch.
    const double faceViews[6][2] = {{90, 0}, {-90, 0}, {0, 90}, {0, -90}, {0, 0}, {180, 0}};
    for (const Ahead& ahead : aheads) {
        SCOPED_TRACE(std::string("--ahead ") + ahead.name);
        std::vector<std::string> pack = {"pack", "--from", "cubemap"};
        for (const char* name : cubemapFaceNames) pack.push_back(directory + name + ".jpg");
        pack.insert(pack.end(), {"-o", directory + "letters.skl", "--ahead", ahead.name});
        ToolRun packed = skl(pack);
        ASSERT_EQ(packed.status, 0) << packed.errors;
        for (int face = 0; face < 6; ++face) {
            // At 90 degrees a square view covers exactly one face, and at the same size its pixels
            // can be compared with the drawn letter directly. The yaw of the frame is added for py
            // and ny too, since looking straight up or down it decides how the picture is turned.
            // The sum may reach 360, so render has to accept a full turn.
            std::ostringstream command;
            command << "'" << sklProgram() << "' render '" << directory << "letters.skl' -o '" << directory
                    << "letter.png' --size " << side << "x" << side << " --fov 90 --yaw "
                    << ahead.pzYaw + faceViews[face][0] << " --pitch " << faceViews[face][1];
            ToolRun run = shell(command.str());
            ASSERT_EQ(run.status, 0) << command.str() << "\n" << run.out;
            const TDecodedImage view = readPng(directory + "letter.png");
            // The orientation of the face's picture that the view shows best.
            ImageTransform best = ImageTransform::None;
            // 1e9 is above any possible mean difference, which is at most 255, so the first
            // transform tried always replaces it.
            double bestDifference = 1e9, noneDifference = 0;
            for (ImageTransform transform : allImageTransforms) {
                double difference = meanDifference(view, transformImage(letters[size_t(face)], transform));
                // Kept apart from the best one, because the check after the loop needs the
                // difference of the untransformed letter even if another orientation wins.
                if (transform == ImageTransform::None) noneDifference = difference;
                if (difference < bestDifference) bestDifference = difference, best = transform;
            }
            EXPECT_EQ(best, ImageTransform::None)
                << cubemapFaceNames[face] << " at yaw " << ahead.pzYaw + faceViews[face][0] << ", pitch "
                << faceViews[face][1] << ": expected the letter as drawn, got it as after \"" << transformAction(best)
                << "\"";
            // The letters have the same shape on all faces, so a wrong face could still fit best
            // without a turn. Its colour would push the difference over this bound.
            EXPECT_LT(noneDifference, 12.0) << cubemapFaceNames[face] << ": the view is not that face";
        }
    }
}

TEST_F(SklLayouts, InfoFindsTurnedAndSwappedFacesAndFixMendsThem) {
    const std::string good = directory + "demo.skl";
    std::vector<std::string> faces = panoramaFaces(readFile(good), good);
    // Works on a copy, so the good faces stay as they were for the next case. The transform is
    // lossless, which is what allows the byte comparison after the fix.
    auto turned = [&](int face, ImageTransform transform) {
        std::vector<std::string> changed = faces;
        EXPECT_TRUE(transformJpegLossless(faces[size_t(face)], transform, 4096, changed[size_t(face)]));
        return panoramaBytes(changed);
    };
    // Exchanges two faces without turning them, so the fix has to find a wrong order and not a
    // wrong orientation.
    auto swapped = [&](int a, int b) {
        std::vector<std::string> changed = faces;
        std::swap(changed[size_t(a)], changed[size_t(b)]);
        return panoramaBytes(changed);
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;  // expected in the output after "FILE: "
    };
    // The advice is the inverse of the damage: a quarter turn clockwise is mended by one
    // anticlockwise, while a half turn and a mirror undo themselves. No expected lines means that
    // info must report no problems.
    const std::vector<Case> cases = {
        {"good", readFile(good), {}},
        {"right turned a quarter clockwise", turned(2, ImageTransform::Rotate90),
         {"faces 1 (ahead) and 2 (right) do not meet", "face 2 (right): turn 90 degrees anticlockwise"}},
        {"down turned half round", turned(5, ImageTransform::Rotate180),
         {"faces 2 (right) and 5 (down) do not meet", "face 5 (down): turn 180 degrees"}},
        {"left mirrored top to bottom", turned(3, ImageTransform::MirrorTopBottom),
         {"faces 0 (behind) and 3 (left) do not meet", "face 3 (left): mirror top to bottom"}},
        {"ahead and behind swapped", swapped(0, 1), {"swap face 0 (behind) and face 1 (ahead)"}},
        {"right and left swapped", swapped(2, 3), {"swap face 2 (right) and face 3 (left)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = directory + "case.skl";
        writeFile(path, c.bytes);
        ToolRun run = skl({"info", path});
        // Faces that do not meet are a finding and not a failure, so info still returns 0.
        EXPECT_EQ(run.status, 0) << run.errors;
        if (c.lines.empty()) {
            EXPECT_NE(run.out.find("edges: the twelve edges meet"), std::string::npos) << run.out;
            EXPECT_NE(run.out.find("no problems"), std::string::npos) << run.out;
        }
        for (const std::string& line : c.lines)
            EXPECT_NE(run.out.find(line), std::string::npos) << "expected \"" << line << "\" in\n" << run.out;
        run = skl({"fix", path, "-o", directory + "fixed.skl"});
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "");
        // This includes the good file, which fix must pass through unchanged.
        EXPECT_EQ(readFile(directory + "fixed.skl"), readFile(good)) << "lossless fix, byte for byte";
    }
}

TEST_F(SklLayouts, InfoNamesTheCubeMapOrderOfFacesPackedAsTheyCame) {
    ToolRun run = skl({"unpack", directory + "demo.skl", "--to", "cubemap", "-o", directory + "cm"});
    ASSERT_EQ(run.status, 0) << run.errors;
    // Without --from the files are taken as panorama faces 0 to 5 in the order given. Six cube-map
    // faces therefore end up in wrong places and partly turned, which is more than one turn or
    // swap can mend.
    std::vector<std::string> pack = {"pack"};
    for (const char* name : cubemapFaceNames) pack.push_back(directory + "cm/" + name + ".jpg");
    pack.insert(pack.end(), {"-o", directory + "naive.skl"});
    ASSERT_EQ(skl(pack).status, 0);
    run = skl({"info", directory + "naive.skl"});
    EXPECT_NE(run.out.find("the faces are a cube map in px nx py ny pz nz order"), std::string::npos) << run.out;
    run = skl({"fix", directory + "naive.skl", "-o", directory + "fixed.skl"});
    ASSERT_EQ(run.status, 0) << run.errors;
    // fix must recognise the whole arrangement and undo every placement at once, again without
    // encoding a face anew.
    EXPECT_EQ(readFile(directory + "fixed.skl"), readFile(directory + "demo.skl"));
}

TEST_F(SklLayouts, FacesThatNoOneFaceFixMendsAreSaidSo) {
    std::vector<std::string> faces;
    // Red and green run the same way on all six faces, and the seeds shift blue by different
    // amounts, so the edges do not match and no single turn or swap makes them meet.
    for (int i = 0; i < 6; ++i) faces.push_back(encodeJpeg(pattern(64, i * 3).pixels, 64, 64, 90));
    writeFile(directory + "noise.skl", panoramaBytes(faces));
    ToolRun run = skl({"info", directory + "noise.skl"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("do not meet"), std::string::npos) << run.out;
    run = skl({"fix", directory + "noise.skl", "-o", directory + "fixed.skl"});
    // Where info merely reports, fix has to fail with status 1 and leave no file behind, so that
    // nobody takes an unmended panorama for a fixed one.
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_FALSE(fs::exists(directory + "fixed.skl"));
}

}  // namespace
