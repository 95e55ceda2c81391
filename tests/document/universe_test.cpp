// The scene root on a real OpenGL context: creation and destruction with the camera, the
// overlay manager and the smoothed values; the panorama cube drawn at the start camera and
// turned to each face, each face in the orientation of the face table; the fade; the lights.
#include "document/universe.h"
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <cmath>
#include <filesystem>
#include "core/cubefaces.h"
#include "core/valueinertia.h"
#include "core/widepath.h"
#include "document/panoramaerror.h"
#include "gl/rendercontext.h"
#include "gl/viewparameters.h"
#include "platform/tempdir.h"
#include "sgui/sgui.h"
#include "tests/document/panorama_fixtures.h"
#include "tests/support/platform/gl_test_context.h"

namespace {

using namespace fixtures;
constexpr int viewSize = 200;

struct Screen {
    std::vector<uint8_t> pixels;
    Rgb at(int x, int y) const {
        const uint8_t* p = &pixels[(size_t(y) * viewSize + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }
};

::testing::AssertionResult near(Rgb got, Rgb expected, int tolerance) {
    if (std::abs(got.red - expected.red) <= tolerance && std::abs(got.green - expected.green) <= tolerance &&
        std::abs(got.blue - expected.blue) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << expected.red << ", " << expected.green << ", "
                                         << expected.blue << "), got (" << got.red << ", " << got.green << ", "
                                         << got.blue << ")";
}

Rgb scaledColour(Rgb c, double f) {
    return {int(std::lround(c.red * f)), int(std::lround(c.green * f)), int(std::lround(c.blue * f))};
}

class UniverseTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::ensureGLContext();
        testsupport::resizeGLContext(viewSize, viewSize);
        viewParameters()->pixelWidth = viewSize;
        viewParameters()->pixelHeight = viewSize;
        destroyUniverse();
        directory = testsupport::makeTempDir() + "/";
        first = directory + "first.skl";
        second = directory + "second.skl";
        writeFile(first, panoramaBytes(markedFaces(faceColours)));
        writeFile(second, panoramaBytes(markedFaces(otherColours)));
    }
    void TearDown() override { destroyUniverse(); }

    // One frame as the frame routine draws it, after the smoothed values moved by `seconds`.
    Screen frame(double seconds) {
        TRenderContext context(0, viewParameters());
        TValueInertia::tickAll(seconds);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        universe()->render(&context);
        return {testsupport::readPixels(0, 0, viewSize, viewSize)};
    }

    void look(const TCADVec3& direction) {
        TCamera* camera = universe()->camera;
        camera->direction = direction;
        camera->viewDirection = direction;
    }

    std::string directory, first, second;
};

// Where the direction lands on the screen of a camera looking along `forward` with a 90 degree
// field of view; false when it is behind the camera.
bool project(const TCADVec3& direction, const TCADVec3& forward, const TCADVec3& up, int& x, int& y) {
    TCADVec3 right = cross(forward, up);
    double depth = dot(direction, forward);
    if (depth <= 0) return false;
    x = int(std::floor((dot(direction, right) / depth + 1) * 0.5 * viewSize));
    y = int(std::floor((dot(direction, up) / depth + 1) * 0.5 * viewSize));
    return true;
}

TEST_F(UniverseTest, IsMadeWithACameraAndNoProjectAndDrawsNothingThen) {
    TUniverse* root = universe();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(universe(), root);
    EXPECT_NE(root->camera, nullptr);
    EXPECT_EQ(root->project, nullptr);
    EXPECT_NE(TValueInertia::inertiaInstance, nullptr);
    EXPECT_TRUE(TValueInertia::nameMap.empty()) << "the first camera's values are dropped by the reset";
    Screen screen = frame(0.012);
    for (int y = 0; y < viewSize; y += 10)
        for (int x = 0; x < viewSize; x += 10) ASSERT_TRUE(near(screen.at(x, y), {0, 0, 0}, 0)) << x << ", " << y;
}

TEST_F(UniverseTest, TheFirstProjectResetsTheCameraAndBindsTheFade) {
    TCamera* before = universe()->camera;
    (void)before;
    SimpleProject* project = universe()->currentProject();
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(universe()->currentProject(), project) << "later calls keep the project";
    TCamera* camera = universe()->camera;
    EXPECT_TRUE(camera->freeLook);
    EXPECT_TRUE(camera->fovZoom);
    EXPECT_EQ(camera->fov, 90.0);
    EXPECT_EQ(camera->position.x, 0.0);
    EXPECT_EQ(camera->position.y, 0.0);
    EXPECT_EQ(camera->position.z, 0.0);
    TValueInertia* blackout = nullptr;
    ASSERT_TRUE(TValueInertia::findValue("blackout", blackout));
    EXPECT_EQ(blackout->bound, &project->fade);
    EXPECT_EQ(blackout->smoothingTime, 1.0);
    EXPECT_EQ(blackout->value, 0.0);
    for (const char* name : {"cam_fov", "cam_x", "cam_y", "cam_z"}) {
        TValueInertia* value = nullptr;
        EXPECT_TRUE(TValueInertia::findValue(name, value)) << name;
    }
}

TEST_F(UniverseTest, EachFaceShowsAtItsPlaceUprightAndUnmirrored) {
    ASSERT_NO_THROW(universe()->currentProject()->loadPanorama(wideFromUtf8(first)));
    struct View {
        int face;
        TCADVec3 forward, up;
    };
    // The start view, three quarter turns to the right, then up and down from the start view
    // as far as the view goes: the top of the picture points away from the start view when
    // looking up, towards it when looking down.
    const double steepest = TCamera::steepestElevation * std::acos(-1.0) / 180.0;
    const double c = std::cos(steepest), s = std::sin(steepest);
    const View views[] = {
        {1, {0, 1, 0}, {0, 0, 1}},  {2, {1, 0, 0}, {0, 0, 1}},  {0, {0, -1, 0}, {0, 0, 1}},
        {3, {-1, 0, 0}, {0, 0, 1}}, {4, {0, c, s}, {0, -s, c}}, {5, {0, c, -s}, {0, s, c}},
    };
    for (const View& view : views) {
        SCOPED_TRACE("face " + std::to_string(view.face));
        if (view.face != 1) look(view.forward);
        Screen screen = frame(10.0);  // every smoothed value lands
        EXPECT_TRUE(near(screen.at(viewSize / 2, viewSize / 2), faceColours[view.face], 12)) << "at the centre";
        // The image's top-left block lands where the face table puts texture point (1/8, 1/8);
        // the other three corners of the image keep the face colour.
        const double samples[4][2] = {{0.125, 0.125}, {0.875, 0.125}, {0.125, 0.875}, {0.875, 0.875}};
        for (int i = 0; i < 4; ++i) {
            TCADVec3 direction = cubeDirection(view.face, samples[i][0], samples[i][1]);
            int x = 0, y = 0;
            ASSERT_TRUE(project(direction, view.forward, view.up, x, y));
            Rgb expected = i == 0 ? markColour : faceColours[view.face];
            EXPECT_TRUE(near(screen.at(x, y), expected, 12))
                << "image point (" << samples[i][0] << ", " << samples[i][1] << ") at screen " << x << ", " << y;
        }
    }
}

TEST_F(UniverseTest, TheFirstPanoramaFadesInAndAHalfFadeHalvesTheBrightness) {
    SimpleProject* project = universe()->currentProject();
    ASSERT_NO_THROW(project->loadPanorama(wideFromUtf8(first)));
    Rgb full = faceColours[1];
    // Time constant 1 s: a quarter second closes a quarter of the gap from black.
    Screen screen = frame(0.25);
    EXPECT_DOUBLE_EQ(project->fade, 0.25);
    EXPECT_TRUE(near(screen.at(100, 100), scaledColour(full, 0.25), 4)) << "after 0.25 s";
    screen = frame(0.25);
    EXPECT_DOUBLE_EQ(project->fade, 0.4375);
    EXPECT_TRUE(near(screen.at(100, 100), scaledColour(full, 0.4375), 4)) << "after 0.5 s";
    frame(10.0);
    EXPECT_EQ(project->fade, 1.0);

    project->fade = 0.5;
    screen = frame(10.0);
    EXPECT_EQ(project->fade, 0.5);
    EXPECT_TRUE(near(screen.at(100, 100), scaledColour(full, 0.5), 4)) << "fade 0.5";
}

TEST_F(UniverseTest, ASecondPanoramaIsAtFullBrightnessAtOnceAndKeepsTheCamera) {
    SimpleProject* project = universe()->currentProject();
    ASSERT_NO_THROW(project->loadPanorama(wideFromUtf8(first)));
    look({1, 0, 0});
    frame(10.0);
    TCamera* camera = universe()->camera;
    camera->zoom(2.0f);
    frame(10.0);
    double zoomed = camera->fov;

    ASSERT_NO_THROW(project->loadPanorama(wideFromUtf8(second)));
    Screen screen = frame(0.012);
    EXPECT_EQ(universe()->project, project);
    EXPECT_EQ(universe()->camera, camera);
    EXPECT_EQ(camera->fov, zoomed);
    EXPECT_EQ(camera->viewDirection.x, 1.0);
    EXPECT_EQ(project->fade, 1.0);
    EXPECT_TRUE(near(screen.at(100, 100), otherColours[2], 12)) << "the second panorama's right face, at full brightness";
}

TEST_F(UniverseTest, ABrokenTableAndABadFaceBothKeepThePanoramaDrawn) {
    SimpleProject* project = universe()->currentProject();
    ASSERT_NO_THROW(project->loadPanorama(wideFromUtf8(first)));
    frame(10.0);
    std::string broken = directory + "broken.skl";
    writeFile(broken, tableThen({1000, 1000, 1000, 1000, 1000, 1000}, "short"));
    EXPECT_THROW(project->loadPanorama(wideFromUtf8(broken)), PanoramaError);
    Screen screen = frame(0.012);
    EXPECT_TRUE(near(screen.at(100, 100), faceColours[1], 12)) << "the previous panorama is still drawn";

    auto faces = markedFaces(otherColours);
    faces[5] = "not a JPEG";
    writeFile(broken, panoramaBytes(faces));
    EXPECT_THROW(project->loadPanorama(wideFromUtf8(broken)), PanoramaError);
    EXPECT_EQ(project->faces.size(), 6u);
    EXPECT_EQ(project->fade, 1.0);
    screen = frame(10.0);
    EXPECT_TRUE(near(screen.at(100, 100), faceColours[1], 12)) << "the previous panorama is still drawn after a bad face";
}

TEST_F(UniverseTest, SetsTheTwoLightsAfterTheView) {
    universe()->currentProject();
    frame(10.0);
    GLfloat value[4];
    auto expectLight = [&](GLenum light, GLenum what, std::array<float, 4> expected) {
        glGetLightfv(light, what, value);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(value[i], expected[i], 1e-5) << "light " << light - GL_LIGHT0 << " item " << i;
    };
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
    expectLight(GL_LIGHT0, GL_AMBIENT, {0.1f, 0.1f, 0.1f, 1.0f});
    expectLight(GL_LIGHT0, GL_DIFFUSE, {0.9f, 0.9f, 0.9f, 1.0f});
    expectLight(GL_LIGHT1, GL_AMBIENT, {0.0f, 0.0f, 0.05f, 1.0f});
    expectLight(GL_LIGHT1, GL_DIFFUSE, {0.65f, 0.63f, 0.55f, 1.0f});
    // Positions are kept in eye coordinates: the eye light sits at the eye, and the high light
    // (1, 1, 30) seen from the origin looking along +Y with Z up is at (1, 30, -1).
    expectLight(GL_LIGHT0, GL_POSITION, {0.0f, 0.0f, 0.0f, 1.0f});
    expectLight(GL_LIGHT1, GL_POSITION, {1.0f, 30.0f, -1.0f, 1.0f});
}

TEST_F(UniverseTest, DestructionRemovesFacesAndResetsTheProcessWideObjects) {
    ASSERT_NO_THROW(universe()->currentProject()->loadPanorama(wideFromUtf8(first)));
    std::string face0 = platform::privateTempDir() + "jjj0.jpg";
    ASSERT_TRUE(std::filesystem::exists(face0));
    TSimpleGUIManager* manager = guiManager();
    manager->enabled = true;
    destroyUniverse();
    EXPECT_FALSE(std::filesystem::exists(face0)) << "the project's face files go with it";
    EXPECT_EQ(TValueInertia::inertiaInstance, nullptr);
    EXPECT_TRUE(TValueInertia::nameMap.empty());
    destroyUniverse();  // a second call finds nothing

    TUniverse* fresh = universe();
    EXPECT_NE(fresh->camera, nullptr);
    EXPECT_EQ(fresh->project, nullptr);
    EXPECT_FALSE(guiManager()->enabled) << "a fresh, empty overlay manager";
    EXPECT_NE(TValueInertia::inertiaInstance, nullptr);
}

}  // namespace
