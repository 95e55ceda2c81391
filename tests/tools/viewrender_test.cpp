// Views drawn by the viewer's scene code on the tests' headless context: how the panorama's
// texture filtering shows in wide views (sharpness against a finer reference, change while the
// view turns), that the faces meet without a visible seam at any of the cube's twelve edges,
// and that `skl render` draws with the viewer's filtering.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>
#include "core/widepath.h"
#include "document/universe.h"
#include "images/imagecompare.h"
#include "images/imagefile.h"
#include "images/jpegencoder.h"
#include "images/pngimage.h"
#include "tests/support/platform/gl_test_context.h"
#include "tests/tools/sklrun.h"
#include "tools/panoramafile.h"
#include "tools/viewrender.h"

namespace {

namespace fs = std::filesystem;

constexpr double pi = 3.14159265358979323846;

// A photograph-like picture with detail down to single pixels: broad colour shapes (a few
// sine waves), a fine pattern whose period is two to three pixels, and random grain.
std::vector<uint8_t> fineDetail(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> grain(0.0f, 14.0f);
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double u = double(x) / width, v = double(y) / height;
            double broad = 40 * std::sin(2 * pi * (3 * u + 0.3)) * std::cos(2 * pi * (2 * v + 0.1));
            double fine = 35 * std::sin(2.3 * x + 0.7 * y) * std::sin(1.9 * y - 0.4 * x);
            for (int c = 0; c < 3; ++c) {
                double value = 120 + broad * (1 + 0.3 * c) + fine + grain(random) + 20 * c;
                rgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)] =
                    uint8_t(std::clamp(value, 0.0, 255.0));
            }
        }
    return rgb;
}

// The panorama held by the scene root, loaded with `filtering`.
void loadWith(const std::string& path, const FaceFiltering& filtering) {
    SimpleProject* project = universe()->currentProject();
    project->faceFiltering = filtering;
    ASSERT_NO_THROW(project->loadPanorama(wideFromUtf8(path))) << path;
}

TDecodedImage drawView(int width, int height, double yaw, double pitch, double fov) {
    testsupport::resizeGLContext(width, height);
    ViewRequest request;
    request.yaw = yaw;
    request.pitch = pitch;
    request.fov = fov;
    request.width = width;
    request.height = height;
    return drawPanoramaView(request);
}

class ViewRender : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::ensureGLContext();
        directory = testsupport::makeTempDir() + "/";
    }
    // The scene root's textures belong to the tests' context; the next test starts afresh.
    void TearDown() override { destroyUniverse(); }
    std::string directory;
};

// ---------------------------------------------------------------------------------------------
// Wide views: six 1024-pixel faces of fine detail at fov 120 on a 414 x 296 view shrink each
// face several times over, as 2048-pixel faces do on the viewer's 829 x 593 window.

struct WideFigures {
    double sharpness;  // PSNR in dB against the view drawn 4 times larger and box-filtered down
    double change;     // mean absolute change of the channel values when the view turns by 0.1 degree
};

TEST_F(ViewRender, MipmappedFacesMakeWideViewsSharperAndSteadierWhileTurning) {
    const int side = 1024, width = 414, height = 296;
    const double yaw = 20, pitch = 10, fov = 120, turn = 0.1;
    std::vector<std::string> faces;
    for (int face = 0; face < 6; ++face) faces.push_back(encodeJpeg(fineDetail(side, side, 7u + unsigned(face)), side, side, 90));
    std::string panorama = directory + "wide.skl";
    writeFile(panorama, panoramaBytes(faces));

    // The reference: bilinear from the full images on a view 4 times larger, where a face is
    // shrunk little, averaged over each 4 x 4 block.
    loadWith(panorama, FaceFiltering{false, -1.0f});
    TDecodedImage reference = boxShrink(drawView(4 * width, 4 * height, yaw, pitch, fov), 4);

    auto measure = [&](const FaceFiltering& filtering) {
        loadWith(panorama, filtering);
        TDecodedImage view = drawView(width, height, yaw, pitch, fov);
        TDecodedImage turned = drawView(width, height, yaw + turn, pitch, fov);
        return WideFigures{peakSignalToNoise(view, reference), meanAbsoluteDifference(view, turned)};
    };
    WideFigures single = measure(FaceFiltering{false, -1.0f});
    WideFigures mipmapped = measure(FaceFiltering{});
    std::ostringstream figures;
    figures << "bilinear from the full image: PSNR " << single.sharpness << " dB, change " << single.change
            << "; the viewer's mipmapped filtering: PSNR " << mipmapped.sharpness << " dB, change "
            << mipmapped.change;
    RecordProperty("figures", figures.str());
    EXPECT_GT(mipmapped.sharpness, single.sharpness + 0.5) << figures.str();
    EXPECT_LT(mipmapped.change, single.change * 0.9) << figures.str();
    // A turn does change the view: a change of nothing would say nothing was drawn.
    EXPECT_GT(mipmapped.change, 0.5) << figures.str();
}

// ---------------------------------------------------------------------------------------------
// Seams: the twelve edges of a panorama made by `skl from-equirect`, each drawn through the
// middle of a fov-25 view, where a face is enlarged about twice.

struct EdgeView {
    double yaw, pitch;
    bool vertical;  // the edge runs down the middle column; else along the middle row
};

// The twelve edges: four upright ones between the side faces, four round the top face and four
// round the bottom one.
const EdgeView edgeViews[] = {
    {45, 0, true},   {135, 0, true},   {225, 0, true},   {315, 0, true},
    {0, 45, false},  {90, 45, false},  {180, 45, false}, {270, 45, false},
    {0, -45, false}, {90, -45, false}, {180, -45, false}, {270, -45, false},
};

// How far line `k` (a column when `vertical`, else a row) of the view stands out from both
// neighbouring lines: the mean over its length of its value less the mean of its neighbours',
// for the channel where that is largest. A seam is a line darker or lighter than both sides
// all along; detail of the picture averages out along a line.
double lineContrast(const TDecodedImage& view, int k, bool vertical) {
    int length = vertical ? view.height : view.width;
    auto at = [&](int line, int along, int c) {
        int x = vertical ? line : along, y = vertical ? along : line;
        return double(view.row(y)[3 * x + c]);
    };
    double largest = 0;
    for (int c = 0; c < 3; ++c) {
        double sum = 0;
        for (int i = 0; i < length; ++i) sum += at(k, i, c) - 0.5 * (at(k - 1, i, c) + at(k + 1, i, c));
        largest = std::max(largest, std::abs(sum / length));
    }
    return largest;
}

// The largest line contrast within 3 lines of the middle of the view (where the edge lies), and
// the largest of the lines at least 10 away from it: what the picture and the JPEG noise give.
void edgeAndNoise(const TDecodedImage& view, bool vertical, double& edge, double& noise) {
    int lines = vertical ? view.width : view.height;
    edge = noise = 0;
    for (int k = 1; k + 1 < lines; ++k) {
        int distance = std::abs(2 * k + 1 - lines) / 2;  // from the middle line pair
        if (distance <= 3)
            edge = std::max(edge, lineContrast(view, k, vertical));
        else if (distance >= 10)
            noise = std::max(noise, lineContrast(view, k, vertical));
    }
}

// A copy of the panorama whose faces carry a black frame two pixels wide: a seam the check
// must find at every edge.
std::string framedCopy(const std::string& panorama, const std::string& directory) {
    ToolRun unpack = skl({"unpack", panorama, "-o", directory + "faces"});
    EXPECT_EQ(unpack.status, 0) << unpack.errors;
    std::vector<std::string> faces;
    for (int face = 0; face < 6; ++face) {
        TDecodedImage image = decodeImageFile(directory + "faces/face" + std::to_string(face) + ".jpg", 8192);
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (x < 2 || y < 2 || x >= image.width - 2 || y >= image.height - 2)
                    std::fill(image.row(y) + 3 * x, image.row(y) + 3 * x + 3, 0);
        faces.push_back(encodeJpeg(image.pixels, image.width, image.height, 92));
    }
    std::string framed = directory + "framed.skl";
    writeFile(framed, panoramaBytes(faces));
    return framed;
}

TEST_F(ViewRender, NoEdgeOfTheCubeShowsALineOfItsOwn) {
    const int equirectWidth = 2048, equirectHeight = 1024;
    std::string photo = directory + "photo.jpg";
    writeFile(photo, encodeJpeg(fineDetail(equirectWidth, equirectHeight, 3u), equirectWidth, equirectHeight, 92));
    std::string panorama = directory + "photo.skl";
    ToolRun convert = skl({"from-equirect", photo, "-o", panorama});
    ASSERT_EQ(convert.status, 0) << convert.errors;

    struct Case {
        const char* label;
        std::string path;
        bool seamExpected;
    };
    const Case cases[] = {
        {"the converted photograph", panorama, false},
        {"the same with a black frame round each face", framedCopy(panorama, directory), true},
    };
    for (const Case& c : cases) {
        loadWith(c.path, FaceFiltering{});
        for (const EdgeView& edge : edgeViews) {
            TDecodedImage view = drawView(320, 240, edge.yaw, edge.pitch, 25);
            double atEdge = 0, noise = 0;
            edgeAndNoise(view, edge.vertical, atEdge, noise);
            // A line stands out when it exceeds what the picture's own lines reach by half again
            // and by more than one level.
            double limit = std::max(noise * 1.5, noise + 1.0);
            std::ostringstream where;
            where << c.label << ", edge at yaw " << edge.yaw << " pitch " << edge.pitch << ": line contrast at the edge "
                  << atEdge << ", elsewhere at most " << noise;
            if (c.seamExpected)
                EXPECT_GT(atEdge, limit) << where.str() << "; expected a seam line above " << limit;
            else
                EXPECT_LE(atEdge, limit) << where.str() << "; expected no line above " << limit;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// `skl render`, a program of its own on its own context, draws what the viewer's scene draws.

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int runProgram(const std::string& command, std::string& output) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    size_t count;
    while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ViewRender, SklRenderDrawsWithTheViewersFiltering) {
    const int side = 256;
    std::vector<std::string> faces;
    for (int face = 0; face < 6; ++face) faces.push_back(encodeJpeg(fineDetail(side, side, 40u + unsigned(face)), side, side, 90));
    std::string panorama = directory + "small.skl";
    writeFile(panorama, panoramaBytes(faces));
    std::string program = (fs::canonical("/proc/self/exe").parent_path().parent_path() / "skl").string();
    std::string output;
    // Without the leak check: Mesa's EGL driver unloads itself with blocks still held.
    int status = runProgram("ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" '" + program + "' render '" + panorama +
                                "' -o '" + directory + "view.png' --yaw 30 --pitch 5 --fov 120 --size 120x90",
                            output);
    ASSERT_EQ(status, 0) << output;
    std::string png = readFile(directory + "view.png");
    TDecodedImage rendered = decodePngMemory(reinterpret_cast<const unsigned char*>(png.data()), png.size(), "view.png", 4096, false);
    dropAlpha(rendered);

    loadWith(panorama, FaceFiltering{});
    TDecodedImage viewers = drawView(120, 90, 30, 5, 120);
    loadWith(panorama, FaceFiltering{false, -1.0f});
    TDecodedImage single = drawView(120, 90, 30, 5, 120);
    EXPECT_EQ(meanAbsoluteDifference(rendered, viewers), 0.0) << "expected the viewer's picture exactly";
    EXPECT_GT(meanAbsoluteDifference(rendered, single), 0.5) << "expected a picture unlike bilinear filtering's";
}

}  // namespace
