// `skl render` and `skl thumbnail` of a 360° picture, run as the real program: each draws through
// the viewer's document code, so a mark lands in its direction and the thumbnail is the start
// view; a picture the viewer would not show gets status 1, its sentence and no file.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include "images/pngimage.h"
#include "tests/support/platform/gl_test_context.h"
#include "tests/support/images/test_images.h"
#include "tests/tools/sklrun.h"

namespace {

using testimages::Rgb;
constexpr double degree = 3.14159265358979323846 / 180.0;

// Grey, with a red disk of 8 degrees ahead (the picture's centre) and a green one 90 degrees right.
Rgb sphere(double longitude, double latitude) {
    auto within = [&](double lon, double lat) {
        double c = std::sin(latitude * degree) * std::sin(lat * degree) +
                   std::cos(latitude * degree) * std::cos(lat * degree) * std::cos((longitude - lon) * degree);
        return c > std::cos(8 * degree);
    };
    if (within(0, 0)) return {230, 30, 30};
    if (within(90, 0)) return {30, 200, 30};
    return {128, 128, 128};
}

Rgb centreOf(const std::string& png) {
    TDecodedImage image = decodePngMemory(reinterpret_cast<const unsigned char*>(png.data()), png.size(), "view.png", 4096, false);
    const unsigned char* p = image.pixels.data() + (size_t(image.height / 2) * image.width + image.width / 2) * 4;
    return {p[0], p[1], p[2]};
}

bool near(const Rgb& a, const Rgb& b) {
    return std::abs(a.red - b.red) <= 24 && std::abs(a.green - b.green) <= 24 && std::abs(a.blue - b.blue) <= 24;
}

class PictureRender : public ::testing::Test {
protected:
    void SetUp() override {
        directory = testsupport::makeTempDir() + "/";
        picture = directory + "sphere.jpg";
        testimages::writeJpeg(picture, 720, 360, [](int x, int y) {
            return sphere(((x + 0.5) / 720 - 0.5) * 360.0, (0.5 - (y + 0.5) / 360) * 180.0);
        });
    }
    ToolRun run(const std::string& arguments) { return shell("'" + sklProgram() + "' " + arguments); }
    std::string directory, picture;
};

TEST_F(PictureRender, RenderPutsTheMarkInItsDirection) {
    struct Case {
        double yaw;
        Rgb expected;
    } cases[] = {{0, {230, 30, 30}}, {90, {30, 200, 30}}, {-90, {128, 128, 128}}};
    for (const Case& c : cases) {
        std::string view = directory + "view.png";
        ToolRun result = run("render '" + picture + "' -o '" + view + "' --yaw " + std::to_string(c.yaw) +
                             " --fov 10 --size 32x32");
        ASSERT_EQ(result.status, 0) << result.out;
        Rgb seen = centreOf(readFile(view));
        EXPECT_TRUE(near(seen, c.expected)) << "yaw " << c.yaw << ": expected (" << c.expected.red << ", "
                                            << c.expected.green << ", " << c.expected.blue << "), got (" << seen.red
                                            << ", " << seen.green << ", " << seen.blue << ")";
    }
}

TEST_F(PictureRender, ThumbnailIsTheStartView) {
    std::string thumbnail = directory + "thumbnail.png";
    ToolRun result = run("thumbnail -s 48 '" + picture + "' '" + thumbnail + "'");
    ASSERT_EQ(result.status, 0) << result.out;
    std::string png = readFile(thumbnail);
    TDecodedImage image = decodePngMemory(reinterpret_cast<const unsigned char*>(png.data()), png.size(), "t.png", 4096, false);
    EXPECT_EQ(image.width, 48);
    EXPECT_EQ(image.height, 48);
    Rgb seen = centreOf(png);
    EXPECT_TRUE(near(seen, {230, 30, 30})) << "expected the picture's centre, got (" << seen.red << ", " << seen.green
                                           << ", " << seen.blue << ")";
}

TEST_F(PictureRender, APictureTheViewerWouldNotShowIsStatusOneWithItsSentence) {
    std::string ordinary = directory + "holiday.jpg";
    testimages::writeSolidJpeg(ordinary, 400, 300, {10, 10, 10});
    std::string target = directory + "out.png";
    for (const std::string& command : {"thumbnail -s 48 '" + ordinary + "' '" + target + "'",
                                       "render '" + ordinary + "' -o '" + target + "'"}) {
        ToolRun result = run(command);
        EXPECT_EQ(result.status, 1) << command;
        EXPECT_NE(result.out.find(ordinary + " is not a 360° panorama: 400 × 300 pixels"), std::string::npos)
            << command << ": got " << result.out;
        EXPECT_FALSE(std::filesystem::exists(target)) << command;
    }
}

}  // namespace
