// A panorama's memory told from its faces' headers before anything is decoded: the load refuses
// a panorama over the memory budget or with a face whose bytes cannot hold its declared pixels,
// naming the face and the size; the decoding ahead never touches such a panorama, and a dropped
// decoding ahead ends at once even inside a long progressive face.
#include "document/panoramabudget.h"
#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#include "core/filebytes.h"
#include "core/widepath.h"
#include "document/panoramaerror.h"
#include "document/panoramaprefetch.h"
#include "document/simpleproject.h"
#include "images/jpegencoder.h"
#include "tests/document/panorama_fixtures.h"
#include "tests/support/core/temp_dir.h"
#include "tests/support/platform/gl_test_context.h"

namespace {

using namespace fixtures;
namespace fs = std::filesystem;

const fs::path corpus = fs::path(__FILE__).parent_path().parent_path() / "corpus";

// Sets SKYLUMEN_MEMORY_BUDGET_MB for the scope of one test.
struct MemoryBudget {
    explicit MemoryBudget(const char* mebibytes) { setenv("SKYLUMEN_MEMORY_BUDGET_MB", mebibytes, 1); }
    ~MemoryBudget() { unsetenv("SKYLUMEN_MEMORY_BUDGET_MB"); }
};

std::string greyFace(int side) { return encodeJpeg(std::vector<uint8_t>(size_t(side) * side * 3, 100), side, side, 90); }

PanoramaBudgetCheck checkFile(const std::string& path, unsigned long long budget) {
    std::ifstream in(path, std::ios::binary);
    PanoramaTable table = panoramaTableOf(in);
    return checkPanoramaBudget(in, table, budget);
}

TEST(PanoramaBudget, TheFaceThatTakesThePanoramaOverTheBudgetIsNamedWithTheSizes) {
    const std::string path = testsupport::makeTempDir() + "/faces.skl";
    // Faces of 64, 128 and 256 pixels: 21.3 KiB, 85.3 KiB and 341.3 KiB as textures with chains.
    std::vector<std::string> faces = {greyFace(64), greyFace(128), greyFace(256),
                                      greyFace(64), greyFace(64),  greyFace(64)};
    writeFile(path, panoramaBytes(faces));
    struct Case {
        unsigned long long budget;
        int face;
        std::string problem;
    };
    const Case cases[] = {
        {1024 * 1024, -1, ""},
        {200 * 1024, 2, "face 2 (right) of 256 × 256 pixels brings the faces to 448 KiB as textures, more than the "
                        "memory budget of 200 KiB"},
        {20 * 1024, 0, "face 0 (behind) of 64 × 64 pixels brings the faces to 21 KiB as textures, more than the "
                       "memory budget of 20 KiB"},
    };
    for (const Case& c : cases) {
        PanoramaBudgetCheck check = checkFile(path, c.budget);
        EXPECT_EQ(check.face, c.face) << "budget " << c.budget;
        EXPECT_EQ(check.problem, c.problem) << "budget " << c.budget;
    }
    EXPECT_EQ(checkFile(path, 1024 * 1024).textureBytes, 4 * faceTextureBytes(64, 64) + faceTextureBytes(128, 128) +
                                                             faceTextureBytes(256, 256));
}

TEST(PanoramaBudget, TheLoadRefusesAPanoramaOverTheBudgetBeforeDecodingAndKeepsTheOneShown) {
    testsupport::ensureGLContext();
    const std::string directory = testsupport::makeTempDir() + "/";
    writeFile(directory + "small.skl", panoramaBytes(markedFaces(faceColours)));
    writeFile(directory + "large.skl", panoramaBytes(std::vector<std::string>(6, greyFace(512))));
    SimpleProject project;
    MemoryBudget budget("2");
    ASSERT_NO_THROW(project.loadPanorama(wideFromUtf8(directory + "small.skl")));
    auto shown = project.faces;
    const auto began = std::chrono::steady_clock::now();
    try {
        project.loadPanorama(wideFromUtf8(directory + "large.skl"));
        ADD_FAILURE() << "expected a refusal, got the panorama loaded";
    } catch (const PanoramaError& error) {
        EXPECT_EQ(std::string(error.what()),
                  directory + "large.skl: face 1 (ahead) of 512 × 512 pixels brings the faces to 2.7 MiB as "
                              "textures, more than the memory budget of 2.0 MiB");
        EXPECT_EQ(error.face, 1);
    }
    std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - began;
    EXPECT_LT(seconds.count(), 1.0) << "expected the refusal within a second";
    EXPECT_EQ(project.faces, shown) << "the panorama shown must stay";
}

TEST(PanoramaBudget, TheDecodingAheadNeverTouchesAPanoramaItsOpenWouldRefuse) {
    const std::string directory = testsupport::makeTempDir() + "/";
    writeFile(directory + "large.skl", panoramaBytes(std::vector<std::string>(6, greyFace(512))));
    const std::string declared = (corpus / "hostile" / "faces_declare_16384.skl").string();
    MemoryBudget budget("2");
    for (const std::string& path : {directory + "large.skl", declared}) {
        PanoramaPrefetch prefetch;
        prefetch.start(path, 16384);
        ASSERT_TRUE(waitWhile([&] { return prefetch.busy(); })) << path;
        EXPECT_EQ(prefetch.facesDecoded(), 0) << path;
        EXPECT_EQ(prefetch.heldBytes(), 0u) << path;
    }
    // Within the budget the same panorama is decoded ahead.
    MemoryBudget larger("8");
    PanoramaPrefetch prefetch;
    prefetch.start(directory + "large.skl", 16384);
    ASSERT_TRUE(waitWhile([&] { return prefetch.busy(); }));
    EXPECT_EQ(prefetch.facesDecoded(), 6);
}

TEST(PanoramaBudget, DroppingTheDecodingAheadEndsALongProgressiveFaceAtOnce) {
    // Face 0 is a 16000 x 8000 progressive picture whose scans take seconds to read up to the
    // work bound; the drop (a step elsewhere, the viewer closing) must not wait for them.
    const std::string path = testsupport::makeTempDir() + "/slow.skl";
    std::vector<std::string> faces(6, greyFace(64));
    faces[0] = readWholeFile((corpus / "hostile" / "picture_499_scans.jpg").string());
    writeFile(path, panoramaBytes(faces));
    PanoramaPrefetch prefetch;
    prefetch.start(path, 16384, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(prefetch.busy()) << "expected the first face still being decoded";
    const auto began = std::chrono::steady_clock::now();
    prefetch.drop();
    std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - began;
    EXPECT_FALSE(prefetch.busy());
    EXPECT_LT(seconds.count(), 2.0) << "expected the drop to end the decode within 2 s, got " << seconds.count() << " s";
}

}  // namespace
