// 360° pictures shown as the panorama, drawn by the viewer's scene code on a real OpenGL context:
// marks at known longitudes and latitudes land in their directions (across the left/right seam,
// near the poles, across tile edges), no seam line and no hole at the poles, a partial picture's
// edges where its coverage puts them, the start view, the reduced scale, the coarse view first,
// and pictures that cannot be shown.
#include "document/picturepanorama.h"
#include <GL/gl.h>
#include <condition_variable>
#include <mutex>
#include <chrono>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>
#include "core/widepath.h"
#include "document/panoramaerror.h"
#include "document/universe.h"
#include "images/imagecompare.h"
#include "images/pngimage.h"
#include "tests/document/panorama_fixtures.h"
#include "tests/support/platform/gl_test_context.h"
#include "tests/support/images/test_images.h"
#include "document/viewdrawing.h"

namespace {

namespace fs = std::filesystem;
using testimages::Rgb;

constexpr double pi = 3.14159265358979323846;
constexpr double degree = pi / 180.0;

struct Mark {
    const char* name;
    double longitude, latitude;  // degrees: longitude clockwise from the picture's centre column
    Rgb colour;
};

// Disks of 6 degrees' radius on the sphere; the seam (longitude 180) runs through "behind" and
// "near seam" lies right beside it.
const std::vector<Mark> marks = {
    {"ahead", 0, 0, {230, 30, 30}},          {"right", 90, 0, {30, 200, 30}},
    {"left", -90, 0, {30, 30, 230}},         {"behind", 180, 0, {230, 230, 30}},
    {"near seam", -172, 25, {240, 140, 20}}, {"up right", 45, 55, {220, 40, 220}},
    {"down left", -135, -62, {30, 220, 220}}, {"thirty right", 30, 0, {120, 60, 20}},
};
const Rgb background{128, 128, 128}, northCap{250, 250, 250}, southCap{40, 40, 160};

double angleBetween(double lon1, double lat1, double lon2, double lat2) {
    double c = std::sin(lat1 * degree) * std::sin(lat2 * degree) +
               std::cos(lat1 * degree) * std::cos(lat2 * degree) * std::cos((lon1 - lon2) * degree);
    return std::acos(std::clamp(c, -1.0, 1.0)) / degree;
}

// The colour of the marked sphere in a direction.
Rgb markedSphere(double longitude, double latitude) {
    if (latitude > 80) return northCap;
    if (latitude < -80) return southCap;
    for (const Mark& mark : marks)
        if (angleBetween(longitude, latitude, mark.longitude, mark.latitude) < 6) return mark.colour;
    return background;
}

// An equirectangular picture of width x height of `sphere`, each pixel the colour of its centre.
void writeEquirect(const std::string& path, int width, int height, Rgb (*sphere)(double, double)) {
    testimages::writeJpeg(path, width, height, [&](int x, int y) {
        return sphere(((x + 0.5) / width - 0.5) * 360.0, (0.5 - (y + 0.5) / height) * 180.0);
    });
}

// A sphere coloured smoothly all round, continuous across the picture's left and right edges.
Rgb smoothSphere(double longitude, double latitude) {
    return {int(128 + 100 * std::cos(longitude * degree)), int(128 + 100 * std::sin(longitude * degree)),
            int(128 + 90 * std::sin(latitude * degree))};
}

TDecodedImage view(double yaw, double pitch, double fov, int width, int height) {
    testsupport::resizeGLContext(width, height);
    ViewRequest request;
    request.yaw = yaw;
    request.pitch = pitch;
    request.fov = fov;
    request.width = width;
    request.height = height;
    return drawPanoramaView(request);
}

// The mean colour of the size x size block at the view's centre.
Rgb centreColour(const TDecodedImage& image, int size = 6) {
    long sum[3] = {0, 0, 0};
    for (int y = image.height / 2 - size / 2; y < image.height / 2 + size / 2; ++y)
        for (int x = image.width / 2 - size / 2; x < image.width / 2 + size / 2; ++x)
            for (int c = 0; c < 3; ++c) sum[c] += image.row(y)[x * 3 + c];
    long count = long(size) * size;
    return {int(sum[0] / count), int(sum[1] / count), int(sum[2] / count)};
}

std::string text(const Rgb& colour) {
    return "(" + std::to_string(colour.red) + ", " + std::to_string(colour.green) + ", " + std::to_string(colour.blue) + ")";
}

bool near(const Rgb& a, const Rgb& b, int tolerance = 24) {
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}

// Every mark seen at the centre of a narrow view turned to it.
void expectMarksInTheirDirections(const std::string& what) {
    for (const Mark& mark : marks) {
        Rgb seen = centreColour(view(mark.longitude, mark.latitude, 12, 48, 48));
        EXPECT_TRUE(near(seen, mark.colour)) << what << ": mark \"" << mark.name << "\" at " << mark.longitude << ", "
                                             << mark.latitude << ": expected " << text(mark.colour) << ", got "
                                             << text(seen);
    }
}

// The largest step between neighbouring pixels of the view's middle row and middle column.
int largestStep(const TDecodedImage& image) {
    int largest = 0;
    for (int x = 1; x < image.width; ++x)
        for (int c = 0; c < 3; ++c)
            largest = std::max(largest, std::abs(image.row(image.height / 2)[x * 3 + c] -
                                                 image.row(image.height / 2)[(x - 1) * 3 + c]));
    for (int y = 1; y < image.height; ++y)
        for (int c = 0; c < 3; ++c)
            largest = std::max(largest, std::abs(image.row(y)[(image.width / 2) * 3 + c] -
                                                 image.row(y - 1)[(image.width / 2) * 3 + c]));
    return largest;
}

// Every pixel of the size x size block at the view's centre is near `colour`.
void expectCentreBlock(const TDecodedImage& image, int size, const Rgb& colour, const std::string& what) {
    int wrong = 0;
    Rgb first{0, 0, 0};
    for (int y = image.height / 2 - size / 2; y < image.height / 2 + size / 2; ++y)
        for (int x = image.width / 2 - size / 2; x < image.width / 2 + size / 2; ++x) {
            const unsigned char* p = image.row(y) + x * 3;
            Rgb seen{p[0], p[1], p[2]};
            if (!near(seen, colour, 30) && wrong++ == 0) first = seen;
        }
    EXPECT_EQ(wrong, 0) << what << ": expected every pixel " << text(colour) << ", got " << wrong << " others, e.g. "
                        << text(first);
}

class PicturePanoramaTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::ensureGLContext();
        directory = testsupport::makeTempDir() + "/";
        marked = directory + "marked.jpg";
        writeEquirect(marked, 1024, 512, markedSphere);
        destroyUniverse();
        // Textures other tests left cached (with chains awaited) are theirs.
        materialManager().releaseTextures();
    }
    void TearDown() override {
        destroyUniverse();
        unsetenv("SKYLUMEN_TEXTURE_BUDGET_MB");
    }
    SimpleProject* project() { return universe()->currentProject(); }
    void load(const std::string& path) {
        // Errors other tests left in the context are theirs.
        while (glGetError() != GL_NO_ERROR) {
        }
        ASSERT_NO_THROW(project()->loadPanorama(wideFromUtf8(path))) << path;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "OpenGL reported an error while loading " << path;
    }
    // Shows a picture loaded directly (with a coverage or a largest side of the test's choice).
    void show(std::unique_ptr<PicturePanorama> picture) {
        project()->clearFaces();
        project()->picture = std::move(picture);
        project()->fade = 1.0;
    }
    PanoramaPictureInfo wholeSphere(const std::string& path) { return probePanoramaPicture(path); }
    PicturePanorama::Loading loading(int largestSide) {
        PicturePanorama::Loading made;
        made.largestSide = largestSide;
        made.budget = pictureTextureBudget();
        return made;
    }
    std::string directory, marked;
};

TEST_F(PicturePanoramaTest, EachMarkLandsInItsDirection) {
    load(marked);
    ASSERT_TRUE(project()->hasPanorama());
    EXPECT_TRUE(project()->faces.empty());
    EXPECT_EQ(project()->picture->width, 1024);
    EXPECT_EQ(project()->reducedScaleNote(), "");
    expectMarksInTheirDirections("1024 x 512 picture");
}

TEST_F(PicturePanoramaTest, TheTilesGetTheirMipChainsOnceTheFirstFrameIsUp) {
    load(marked);
    ASSERT_TRUE(project()->picture);
    ASSERT_FALSE(project()->picture->tiles.empty());
    // Another texture bound, as the overlay leaves one: the chains are made on the tiles.
    glBindTexture(GL_TEXTURE_2D, 0);
    GLint bound = 0;
    ASSERT_TRUE(materialManager().completeFaceChains()) << "expected the tiles awaiting their chains";
    GLint after = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &after);
    EXPECT_EQ(after, bound) << "the bound texture stays";
    for (const auto& tile : project()->picture->tiles) {
        glBindTexture(GL_TEXTURE_2D, GLuint(tile.texture));
        GLint minFilter = 0, baseWidth = 0, levelOneWidth = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &baseWidth);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &levelOneWidth);
        EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR) << "tile texture " << tile.texture;
        EXPECT_EQ(levelOneWidth, std::max(1, baseWidth / 2)) << "tile texture " << tile.texture << ": expected level 1 of "
                                                           << "half the base's " << baseWidth << " texels";
    }
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(PicturePanoramaTest, APngPictureShowsTheSame) {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 1024; ++x) {
            Rgb colour = markedSphere(((x + 0.5) / 1024 - 0.5) * 360.0, (0.5 - (y + 0.5) / 512) * 180.0);
            pixels.insert(pixels.end(), {uint8_t(colour.red), uint8_t(colour.green), uint8_t(colour.blue)});
        }
    std::string png = directory + "marked.png";
    fixtures::writeFile(png, encodePng(pixels, 1024, 512, 3));
    load(png);
    ASSERT_TRUE(project()->picture);
    EXPECT_EQ(project()->picture->width, 1024);
    expectMarksInTheirDirections("PNG picture");
}

TEST_F(PicturePanoramaTest, TurningRightShowsWhatLiesRightInThePicture) {
    // Looking ahead with a 90-degree view, the mark 30 degrees right of the centre column is
    // right of the middle of the view, where tan(30) / tan(45) of the half width puts it.
    load(marked);
    TDecodedImage ahead = view(0, 0, 90, 96, 96);
    int column = 48 + int(std::lround(48 * std::tan(30 * degree)));
    const unsigned char* right = ahead.row(48) + column * 3;
    const unsigned char* mirrored = ahead.row(48) + (96 - column) * 3;
    EXPECT_TRUE(near({right[0], right[1], right[2]}, marks[7].colour))
        << "expected the mark right of the centre, got " << text({right[0], right[1], right[2]});
    EXPECT_TRUE(near({mirrored[0], mirrored[1], mirrored[2]}, background))
        << "expected background left of the centre, got " << text({mirrored[0], mirrored[1], mirrored[2]});
}

TEST_F(PicturePanoramaTest, NoSeamWhereTheLeftAndRightEdgesMeet) {
    std::string smooth = directory + "smooth.jpg";
    writeEquirect(smooth, 1024, 512, smoothSphere);
    load(smooth);
    // Across the seam the picture changes by about one level a pixel; a seam line would jump.
    for (double pitch : {0.0, 40.0, -60.0}) {
        int step = largestStep(view(180, pitch, 40, 128, 64));
        EXPECT_LE(step, 8) << "pitch " << pitch << ": expected no step above 8 levels across the seam, got " << step;
    }
    int ahead = largestStep(view(0, 0, 40, 128, 64));
    EXPECT_LE(ahead, 8) << "ahead: got a step of " << ahead;
}

TEST_F(PicturePanoramaTest, NoHoleOrPinchAtThePoles) {
    load(marked);
    // The caps above 80 and below -80 degrees fill the middle of a view at the pole, whatever
    // way it faces.
    for (double yaw : {0.0, 100.0, -150.0}) {
        expectCentreBlock(view(yaw, 90, 60, 64, 64), 12, northCap, "north pole facing " + std::to_string(yaw));
        expectCentreBlock(view(yaw, -90, 60, 64, 64), 12, southCap, "south pole facing " + std::to_string(yaw));
    }
}

TEST_F(PicturePanoramaTest, TilesMeetWithoutASeamAndWrapAround) {
    // A display whose largest texture side is 300: the picture is shown at 1/2 (its 512 rows
    // are too many) in two tiles of 256 columns, meeting at the centre column and at the seam.
    auto picture = std::make_unique<PicturePanorama>();
    picture->load(marked, wholeSphere(marked), loading(300));
    ASSERT_EQ(picture->scaleDenominator, 2);
    ASSERT_EQ(picture->tiles.size(), 2u);
    EXPECT_EQ(picture->tiles[0].columns + picture->tiles[1].columns, 512);
    EXPECT_EQ(picture->tiles[0].padLeft, 1);
    EXPECT_EQ(picture->tiles[1].padRight, 1);
    show(std::move(picture));
    expectMarksInTheirDirections("two tiles");

    std::string smooth = directory + "smooth.jpg";
    writeEquirect(smooth, 1024, 512, smoothSphere);
    picture = std::make_unique<PicturePanorama>();
    picture->load(smooth, wholeSphere(smooth), loading(300));
    show(std::move(picture));
    for (double yaw : {0.0, 180.0}) {
        int step = largestStep(view(yaw, 0, 20, 128, 64));
        EXPECT_LE(step, 8) << "where the tiles meet facing " << yaw << ": got a step of " << step;
    }
}

TEST_F(PicturePanoramaTest, PartialPictureLiesWhereItsCoverageSays) {
    // A red picture covering longitudes -90..90 and latitudes -45..45 of a 1024 x 512 sphere;
    // the rest is the background's black.
    std::string partial = directory + "partial.jpg";
    testimages::writeSolidJpeg(partial, 512, 256, {220, 20, 20});
    PanoramaPictureInfo info = probePanoramaPicture(partial);
    info.coverage = {1024, 512, 256, 128, 512, 256};
    auto picture = std::make_unique<PicturePanorama>();
    picture->load(partial, info, loading(materialManager().largestTextureSide()));
    show(std::move(picture));
    const Rgb red{220, 20, 20}, black{0, 0, 0};
    struct Case {
        double yaw, pitch;
        Rgb expected;
    } cases[] = {{0, 0, red},   {84, 0, red},    {96, 0, black}, {-84, 0, red},   {-96, 0, black},
                 {0, 40, red},  {0, 50, black},  {0, -40, red},  {0, -50, black}, {180, 0, black}};
    for (const Case& c : cases) {
        Rgb seen = centreColour(view(c.yaw, c.pitch, 6, 32, 32), 4);
        EXPECT_TRUE(near(seen, c.expected)) << "yaw " << c.yaw << ", pitch " << c.pitch << ": expected "
                                            << text(c.expected) << ", got " << text(seen);
    }
    // The right edge at 90 degrees: a view centred on it is red left of its middle, black right.
    TDecodedImage edge = view(90, 0, 20, 64, 64);
    const unsigned char* left = edge.row(32) + 28 * 3;
    const unsigned char* right = edge.row(32) + 36 * 3;
    EXPECT_TRUE(near({left[0], left[1], left[2]}, red)) << "left of the edge: got " << text({left[0], left[1], left[2]});
    EXPECT_TRUE(near({right[0], right[1], right[2]}, black)) << "right of the edge: got " << text({right[0], right[1], right[2]});
    // Without a start view from metadata it starts at the middle of what it covers.
    EXPECT_DOUBLE_EQ(project()->startView().heading, 0.0);
}

TEST_F(PicturePanoramaTest, StartViewTurnsTheCamera) {
    load(marked);
    TCamera* camera = universe()->camera;
    camera->setViewportSize(200, 100);
    camera->toStartView();
    // A photo without a start view starts at its centre, level, at the viewer's 90 degrees.
    EXPECT_NEAR(camera->direction.x, 0.0, 1e-9);
    EXPECT_NEAR(camera->direction.y, 1.0, 1e-9);
    EXPECT_NEAR(camera->direction.z, 0.0, 1e-9);
    EXPECT_DOUBLE_EQ(camera->fov, 90.0);

    // One covering longitudes 0..180 starts at 90 degrees right.
    PanoramaPictureInfo info = probePanoramaPicture(marked);
    info.coverage = {2048, 1024, 1024, 256, 1024, 512};
    auto picture = std::make_unique<PicturePanorama>();
    picture->load(marked, info, loading(materialManager().largestTextureSide()));
    show(std::move(picture));
    EXPECT_DOUBLE_EQ(project()->startView().heading, 90.0);
    camera->toStartView();
    EXPECT_NEAR(camera->direction.x, 1.0, 1e-9);
    EXPECT_NEAR(camera->direction.y, 0.0, 1e-9);

    // A start view from metadata: 45 degrees left, 20 up, 100 degrees across a 2:1 viewport.
    project()->picture->startView = {true, -45, 20, 100.0};
    camera->setViewportSize(200, 100);
    camera->toStartView();
    EXPECT_NEAR(camera->direction.x, std::sin(-45 * degree) * std::cos(20 * degree), 1e-9);
    EXPECT_NEAR(camera->direction.y, std::cos(-45 * degree) * std::cos(20 * degree), 1e-9);
    EXPECT_NEAR(camera->direction.z, std::sin(20 * degree), 1e-9);
    EXPECT_NEAR(camera->fov, 2 * std::atan(std::tan(50 * degree) / 2) / degree, 1e-9);
    // Home comes back to it after looking elsewhere.
    camera->turn(300, 50);
    camera->zoom(5);
    camera->toStartView();
    EXPECT_NEAR(camera->direction.z, std::sin(20 * degree), 1e-9);
    EXPECT_NEAR(camera->fov, 2 * std::atan(std::tan(50 * degree) / 2) / degree, 1e-9);

}

TEST_F(PicturePanoramaTest, ScaleFollowsTheLargestSideAndTheBudget) {
    constexpr unsigned long long gibibyte = 1ULL << 30;
    struct Case {
        long long width, height;
        int largestSide;
        unsigned long long budget;
        int expected;
    } cases[] = {
        {4096, 2048, 16384, gibibyte, 1},       {11904, 5952, 16384, gibibyte, 1},
        {23808, 11904, 16384, gibibyte, 2},     {23808, 11904, 16384, 4 * gibibyte, 1},
        {32768, 16384, 8192, gibibyte, 2},      {4096, 2048, 1024, gibibyte, 2},
        {65000, 32500, 16384, gibibyte, 4},     {65000, 32500, 16384, gibibyte / 2, 8},
        {65000, 32500, 2048, gibibyte, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pictureScaleDenominator(c.width, c.height, c.largestSide, c.budget, true), c.expected)
            << c.width << " x " << c.height << ", largest side " << c.largestSide << ", budget " << c.budget;
}

TEST_F(PicturePanoramaTest, AboveTheBudgetItIsShownAtAReducedScaleAndSaysSo) {
    // 1024 x 512 takes 2.7 MiB of textures with its chain: above a budget of 1 MiB, at 1/2 not.
    setenv("SKYLUMEN_TEXTURE_BUDGET_MB", "1", 1);
    load(marked);
    ASSERT_TRUE(project()->picture);
    EXPECT_EQ(project()->picture->scaleDenominator, 2);
    EXPECT_EQ(project()->picture->width, 512);
    EXPECT_EQ(project()->picture->height, 256);
    EXPECT_EQ(project()->reducedScaleNote(), "shown at 1/2 of its 1024 × 512 pixels");
    expectMarksInTheirDirections("at 1/2");
}

TEST_F(PicturePanoramaTest, ADrawingOfKnownDetailTakesTheLargestScaleThatHoldsIt) {
    // Twice the view's pixels a degree at its middle: 256 pixels at 90 degrees are 2.23 a
    // degree, so 4.47 are needed; 1920 x 1080 at 90 degrees 18.85; 256 at 25 degrees 20.15.
    EXPECT_NEAR(pixelsPerDegreeNeeded(256, 90), 4.468, 0.001);
    EXPECT_NEAR(pixelsPerDegreeNeeded(1080, 90), 18.850, 0.001);
    EXPECT_NEAR(pixelsPerDegreeNeeded(256, 25), 20.154, 0.001);
    struct Case {
        long long fullWidth, fullHeight;
        double pixelsPerDegree;
        int expected;
    } cases[] = {
        {16384, 8192, pixelsPerDegreeNeeded(256, 90), 8},   // 5.7 a degree at 1/8
        {4096, 2048, pixelsPerDegreeNeeded(256, 90), 2},    // 5.7 at 1/2, 2.8 at 1/4
        {16384, 8192, pixelsPerDegreeNeeded(1080, 90), 2},  // 22.8 at 1/2, 11.4 at 1/4
        {4096, 2048, pixelsPerDegreeNeeded(1080, 90), 1},   // 11.4 at full size: all of it
        {16384, 8192, pixelsPerDegreeNeeded(256, 25), 2},
        {16384, 8192, 0, 1},                                 // unset: the viewer's own scale
        {16384, 4096, 5.0, 4},                               // the fewer a degree of the two sides counts
    };
    for (const Case& c : cases)
        EXPECT_EQ(pictureDetailDenominator(c.fullWidth, c.fullHeight, c.pixelsPerDegree), c.expected)
            << c.fullWidth << " x " << c.fullHeight << " for " << c.pixelsPerDegree << " pixels a degree";
}

TEST_F(PicturePanoramaTest, AReducedScaleForAKnownViewDrawsItAsTheWholePictureDoes) {
    // A picture with fine detail, drawn 128 pixels square at 90 degrees: from the whole of it,
    // then decoded at the scale its detail allows (1/4: 2.8 pixels a degree where 2.2 are needed).
    const std::string detailed = directory + "detailed.jpg";
    testimages::writeJpeg(detailed, 4096, 2048, [](int x, int y) {
        Rgb base = markedSphere(((x + 0.5) / 4096 - 0.5) * 360.0, (0.5 - (y + 0.5) / 2048) * 180.0);
        int fine = ((x / 3 + y / 5) % 7) * 6;
        return Rgb{std::min(255, base.red + fine), std::min(255, base.green + fine), std::min(255, base.blue + fine)};
    });
    struct Direction {
        double yaw, pitch;
    } directions[] = {{0, 0}, {-172, 25}, {45, 55}, {-135, -62}};
    auto draw = [&](std::vector<TDecodedImage>& views) {
        for (const Direction& d : directions) {
            view(d.yaw, d.pitch, 90, 128, 128);  // lets the chains be made after a first frame
            views.push_back(view(d.yaw, d.pitch, 90, 128, 128));
        }
    };
    std::vector<TDecodedImage> whole, reduced;
    load(detailed);
    ASSERT_EQ(project()->picture->scaleDenominator, 1);
    draw(whole);
    project()->pictureDetail = [](const PictureStartView&) { return pixelsPerDegreeNeeded(128, 90); };
    load(detailed);
    EXPECT_EQ(project()->picture->scaleDenominator, 4);
    draw(reduced);
    for (size_t i = 0; i < whole.size(); ++i) {
        const double psnr = peakSignalToNoise(reduced[i], whole[i]);
        EXPECT_GT(psnr, 38.0) << "the view at yaw " << directions[i].yaw << ", pitch " << directions[i].pitch
                              << " drawn at 1/4 against the whole picture: " << psnr << " dB";
    }
}

TEST_F(PicturePanoramaTest, LargePictureShowsACoarseViewFirstThenTheFullOne) {
    // A 4096 x 2048 picture of fine grain (slow to decode in full), with the coarse view's
    // threshold lowered to it: the window's turns see the whole picture at 1/8 first, drawn,
    // then the full one replaces it.
    std::string large = directory + "large.jpg";
    std::mt19937 random(7);
    std::uniform_int_distribution<int> grain(-40, 40);
    testimages::writeJpeg(large, 4096, 2048, [&](int x, int y) {
        Rgb base = markedSphere(((x + 0.5) / 4096 - 0.5) * 360.0, (0.5 - (y + 0.5) / 2048) * 180.0);
        int g = grain(random);
        return Rgb{std::clamp(base.red + g, 0, 255), std::clamp(base.green + g, 0, 255), std::clamp(base.blue + g, 0, 255)};
    });
    SimpleProject* loading = project();
    loading->pictureCoarseAbovePixels = 4096LL * 2048 - 1;
    int coarseWidth = 0, callsAfterCoarse = 0;
    Rgb coarseAhead{0, 0, 0};
    // The full decode waits at its end for the coarse view to be drawn, however the two threads
    // are scheduled: on a busy machine the full one could otherwise end first, and the coarse
    // view is then rightly never shown.
    std::mutex mutex;
    std::condition_variable drawn;
    bool coarseDrawn = false;
    loading->pictureBeforeFullEnds = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        drawn.wait_for(lock, std::chrono::seconds(120), [&] { return coarseDrawn; });
    };
    loading->whileOpening = [&](int, double) {
        if (!loading->pictureIsCoarse) return;
        if (callsAfterCoarse++ == 0) {
            coarseWidth = loading->picture->width;
            coarseAhead = centreColour(view(0, 0, 12, 48, 48));
            std::lock_guard<std::mutex> lock(mutex);
            coarseDrawn = true;
            drawn.notify_all();
        }
    };
    load(large);
    loading->whileOpening = nullptr;
    loading->pictureBeforeFullEnds = nullptr;
    EXPECT_EQ(coarseWidth, 512) << "expected the coarse view (1/8) shown while the rest decoded";
    EXPECT_GE(callsAfterCoarse, 1);
    EXPECT_TRUE(near(coarseAhead, marks[0].colour)) << "the frame of the coarse view: got " << text(coarseAhead);
    ASSERT_TRUE(loading->picture);
    EXPECT_FALSE(loading->pictureIsCoarse);
    EXPECT_EQ(loading->picture->width, 4096);
    EXPECT_EQ(loading->reducedScaleNote(), "");
    Rgb ahead = centreColour(view(0, 0, 12, 48, 48), 16);
    EXPECT_TRUE(near(ahead, marks[0].colour)) << "the full view: got " << text(ahead);
}

TEST_F(PicturePanoramaTest, APictureThatCannotBeShownSaysWhyAndKeepsTheCurrentOne) {
    load(marked);
    const PicturePanorama* shown = project()->picture.get();
    ASSERT_TRUE(shown);

    std::string bytes = fixtures::readFile(marked);
    std::string truncated = directory + "truncated.jpg";
    std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    std::string ordinary = directory + "holiday.jpg";
    testimages::writeSolidJpeg(ordinary, 400, 300, {10, 10, 10});
    std::string tiny = directory + "tiny.jpg";
    testimages::writeSolidJpeg(tiny, 2, 1, {10, 10, 10});
    std::string text = directory + "notes.png";
    std::ofstream(text) << "not a picture at all";
    struct Case {
        std::string path, sentence;
    } cases[] = {
        {truncated, truncated + ": the picture cannot be decoded (the file is cut short: its data ends before row"},
        {ordinary, ordinary + " is not a 360° panorama: 400 × 300 pixels and no photo-sphere metadata"},
        {tiny, tiny + " is not a 360° panorama: 2 × 1 pixels, too small to look around in"},
        {text, text + ": not a JPEG, PNG or TIFF image"},
    };
    for (const Case& c : cases) {
        try {
            project()->loadPanorama(wideFromUtf8(c.path));
            ADD_FAILURE() << c.path << ": expected an error";
        } catch (const PanoramaError& error) {
            EXPECT_EQ(std::string(error.what()).substr(0, c.sentence.size()), c.sentence)
                << "expected \"" << c.sentence << "\", got \"" << error.what() << "\"";
            EXPECT_EQ(error.fileName, c.path);
        }
        EXPECT_EQ(project()->picture.get(), shown) << c.path << ": the picture shown was replaced";
        EXPECT_TRUE(project()->hasPanorama());
    }
    expectMarksInTheirDirections("after the failed loads");
}

TEST_F(PicturePanoramaTest, ALoadGivenUpFromTheWindowsTurnKeepsTheCurrentPicture) {
    load(marked);
    const PicturePanorama* shown = project()->picture.get();
    std::string other = directory + "other.jpg";
    writeEquirect(other, 2048, 1024, smoothSphere);
    struct GivenUp {};
    int turns = 0;
    project()->whileOpening = [&](int, double) {
        ++turns;
        throw GivenUp();
    };
    EXPECT_THROW(project()->loadPanorama(wideFromUtf8(other)), GivenUp);
    project()->whileOpening = nullptr;
    EXPECT_EQ(turns, 1);
    EXPECT_EQ(project()->picture.get(), shown);
    expectMarksInTheirDirections("after a load given up");
}

TEST_F(PicturePanoramaTest, ASklFileReplacesThePictureAndAPictureTheSklFile) {
    load(marked);
    ASSERT_TRUE(project()->picture);
    std::string sklPath = directory + "cube.skl";
    fixtures::writeFile(sklPath, fixtures::panoramaBytes(fixtures::markedFaces(fixtures::faceColours)));
    load(sklPath);
    EXPECT_FALSE(project()->picture);
    EXPECT_EQ(project()->faces.size(), 6u);
    EXPECT_DOUBLE_EQ(project()->startView().heading, 0.0);
    load(marked);
    EXPECT_TRUE(project()->faces.empty());
    ASSERT_TRUE(project()->picture);
    expectMarksInTheirDirections("after a .skl file");
}

}  // namespace
