// `skl render` and `skl thumbnail` of a 360° picture, run as the real program: each draws through
// the viewer's document code, so a mark lands in its direction and the thumbnail is the start
// view; a picture the viewer would not show gets status 1, its sentence and no file; a large
// picture's thumbnail is decoded at a reduced scale, within a bound of memory.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include "images/imagecompare.h"
#include "images/jpegencoder.h"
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

// Runs the real program with `arguments` and returns its exit status and its own peak resident
// memory in mebibytes (from wait4, which reports that child alone).
struct PeakRun {
    int status = -1;
    double peakMiB = 0;
};

PeakRun runWithPeak(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    std::string program = sklProgram();
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    PeakRun run;
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&pid, program.c_str(), &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakMiB = double(usage.ru_maxrss) / 1024.0;
    return run;
}

TDecodedImage readPngFile(const std::string& path) {
    std::string png = readFile(path);
    TDecodedImage image = decodePngMemory(reinterpret_cast<const unsigned char*>(png.data()), png.size(), path, 4096, false);
    dropAlpha(image);
    return image;
}

// A 4096 x 2048 picture with detail everywhere (the marked sphere and a fine pattern) and the
// same picture 16384 x 8192, each of its pixels four times across and down (made by vips once
// for the test run).
class LargePictureThumbnail : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        directory = new std::string(testsupport::makeTempDir() + "/");
        const int width = 4096, height = 2048;
        std::vector<uint8_t> pixels(size_t(width) * height * 3);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                Rgb base = sphere(((x + 0.5) / width - 0.5) * 360.0, (0.5 - (y + 0.5) / height) * 180.0);
                int fine = ((x / 3 + y / 5) % 7) * 6;
                uint8_t* p = &pixels[(size_t(y) * width + size_t(x)) * 3];
                p[0] = uint8_t(std::min(255, base.red + fine));
                p[1] = uint8_t(std::min(255, base.green + fine));
                p[2] = uint8_t(std::min(255, base.blue + fine));
            }
        writeFile(small(), encodeJpeg(pixels, width, height, 90));
        ToolRun zoom = shell("vips zoom '" + small() + "' '" + large() + "[Q=90]' 4 4");
        ASSERT_EQ(zoom.status, 0) << "vips (libvips-tools) makes the large picture: " << zoom.out;
    }
    static void TearDownTestSuite() {
        std::filesystem::remove_all(*directory);
        delete directory;
    }
    static std::string small() { return *directory + "picture-4096.jpg"; }
    static std::string large() { return *directory + "picture-16384.jpg"; }
    static std::string* directory;
};
std::string* LargePictureThumbnail::directory = nullptr;

TEST_F(LargePictureThumbnail, TakesLittleMemoryAndShowsWhatTheSmallerPictureShows) {
    const std::string smallThumbnail = *directory + "small.png", largeThumbnail = *directory + "large.png";
    PeakRun smallRun = runWithPeak({"thumbnail", "-s", "256", small(), smallThumbnail});
    PeakRun largeRun = runWithPeak({"thumbnail", "-s", "256", large(), largeThumbnail});
    ASSERT_EQ(smallRun.status, 0);
    ASSERT_EQ(largeRun.status, 0);
    // Decoded whole, the large picture alone is 384 MiB of pixels and its textures more.
#if !defined(__SANITIZE_ADDRESS__)
    // (AddressSanitizer's shadow and held-back memory make resident memory say nothing there.)
    EXPECT_LT(largeRun.peakMiB, 200.0) << "peak resident memory of the 16384 x 8192 picture's thumbnail";
#endif
    TDecodedImage fromSmall = readPngFile(smallThumbnail), fromLarge = readPngFile(largeThumbnail);
    ASSERT_EQ(fromLarge.width, 256);
    ASSERT_EQ(fromLarge.height, 256);
    const double psnr = peakSignalToNoise(fromLarge, fromSmall);
    EXPECT_GT(psnr, 35.0) << "the two pictures' thumbnails differ: " << psnr << " dB";
}

}  // namespace
