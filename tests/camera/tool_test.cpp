// The arrow tool's routing of drags and the wheel to the camera it was given, its drags that keep
// the grabbed direction under the pointer, and the tool manager with its shortcut texts read from
// the INI file beside the program.
#include <gtest/gtest.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>
#include "camera/toolarrow.h"
#include "camera/toolmanager.h"
#include "core/valueinertia.h"
#include "platform/programpath.h"
#include "tests/support/platform/gl_test_context.h"

namespace {

enum Motion { Rotate, Pan, Zoom };

::testing::AssertionResult sameState(const TCamera& expected, const TCamera& got) {
    auto same = [](const TCADVec3& a, const TCADVec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    if (same(expected.position, got.position) && same(expected.direction, got.direction) &&
        same(expected.up, got.up) && expected.distance == got.distance && expected.fov == got.fov)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "expected eye (" << expected.position.x << ", " << expected.position.y << ", " << expected.position.z
           << ") distance " << expected.distance << ", got eye (" << got.position.x << ", " << got.position.y
           << ", " << got.position.z << ") distance " << got.distance;
}

class ArrowTool : public ::testing::Test {
protected:
    void SetUp() override { getInertia(); }
    void TearDown() override { destroyInertia(); }

    // Gives the tool a fresh camera (object mode: every motion changes it).
    TCamera* freshSceneCamera() {
        getInertia();  // the old camera's smoothed values go with it
        camera = std::make_unique<TCamera>();
        return camera.get();
    }

    std::unique_ptr<TCamera> camera;
    TToolArrow tool{[this] { return camera.get(); }};
};

TEST_F(ArrowTool, DragRoutesByButtonsAndModifiers) {
    const int dx = 7, dy = -4;
    struct Case {
        int modifiers, buttons;
        std::vector<Motion> expected;
    } cases[] = {
        {0, 1, {Rotate}},       {2, 1, {Pan}},          {0, 2, {Pan}},
        {1, 2, {Pan}},          {4, 2, {Pan}},          {0, 4, {Zoom}},
        {1, 1, {}},             {4, 1, {}},             {3, 1, {}},
        {0, 0, {}},             {2, 0, {Pan}},          {0, 3, {Rotate, Pan}},
        {2, 4, {Pan, Zoom}},    {0, 7, {Rotate, Pan, Zoom}},
    };
    for (const Case& c : cases) {
        TCamera expected;
        for (Motion motion : c.expected) {
            if (motion == Rotate) expected.rotate(float(-dx), float(-dy));
            if (motion == Pan) expected.pan(float(-2 * dx), float(-2 * dy));
            if (motion == Zoom) expected.zoom(float(-0.5 * dy));
        }
        TCamera* camera = freshSceneCamera();
        tool.drag(100, 100, dx, dy, c.modifiers, c.buttons);
        EXPECT_TRUE(sameState(expected, *camera)) << "modifiers " << c.modifiers << ", buttons " << c.buttons;
    }
}

TEST_F(ArrowTool, TwoHeldButtonsMoveTwicePerMouseMove) {
    // The window calls the tool once per held button with the same arguments.
    TCamera expected;
    for (int call = 0; call < 2; ++call) {
        expected.rotate(-5.0f, -3.0f);
        expected.pan(-10.0f, -6.0f);
    }
    TCamera* camera = freshSceneCamera();
    tool.drag(0, 0, 5, 3, 0, 3);
    tool.drag(0, 0, 5, 3, 0, 3);
    EXPECT_TRUE(sameState(expected, *camera));
}

TEST_F(ArrowTool, WheelZoomsTwoUnitsPerNotch) {
    struct Case {
        int step;
        double expectedFov;
    } cases[] = {{20, 90.0 - double(5.4f)}, {-20, 90.0 + double(5.4f)}, {0, 90.0}};
    for (const Case& c : cases) {
        TCamera* camera = freshSceneCamera();
        camera->setViewpoint();
        TValueInertia::tickAll(0.0);  // the field of view's target becomes 90
        tool.wheel(c.step);
        EXPECT_EQ(c.expectedFov, camera->fov) << "wheel " << c.step;
    }
}

TEST_F(ArrowTool, InPanoramaModeTheDragKeepsThePointUnderThePointer) {
    // A drag of n pixels that ends at the centre of a viewport `height` high with vertical field
    // of view `fov` brings the point that was n pixels off the centre to it: the view turns by
    // atan(n * 2 tan(fov / 2) / height), whatever the field of view.
    const double pi = std::acos(-1.0);
    struct Case {
        double fov;
        int height, dx, dy;
    };
    const Case cases[] = {{90, 600, 200, 0}, {25, 600, 200, 0}, {120, 594, 0, -150}, {60, 1080, -300, 40}};
    for (const Case& c : cases) {
        TCamera* camera = freshSceneCamera();
        camera->setViewpoint();
        camera->fov = c.fov;
        TValueInertia::tickAll(1000.0);  // the drawn field of view lands on it
        camera->setViewportSize(800, c.height);
        tool.drag(400, c.height / 2, c.dx, c.dy, 0, 1);
        const double unit = 2.0 * std::tan(c.fov * pi / 360.0) / c.height;
        // The picture follows the pointer: right and down drags turn the view left and up.
        const double expectedYaw = std::atan(-c.dx * unit) * 180.0 / pi;
        const double gotYaw = std::atan2(camera->direction.x, camera->direction.y) * 180.0 / pi;
        const double expectedPitch = std::atan(c.dy * unit / std::hypot(1.0, c.dx * unit)) * 180.0 / pi;
        const double gotPitch = std::asin(camera->direction.z) * 180.0 / pi;
        EXPECT_NEAR(expectedYaw, gotYaw, 1e-6) << "fov " << c.fov << ", drag " << c.dx << ", " << c.dy;
        EXPECT_NEAR(expectedPitch, gotPitch, 1e-6) << "fov " << c.fov << ", drag " << c.dx << ", " << c.dy;
    }
}

// Where `direction` shows in the camera's view (the one it turns to), in pixels of its viewport.
void pixelOf(const TCamera& camera, const TCADVec3& direction, double& x, double& y) {
    const TViewAngles view = viewAnglesOf(camera.direction);
    const double ahead = dot(direction, viewForward(view));
    const double half = std::tan(camera.fieldOfView(false) * std::acos(-1.0) / 360.0);
    const double across = dot(direction, viewRight(view)) / ahead, upward = dot(direction, viewUp(view)) / ahead;
    x = (across / (half * camera.width / camera.height) + 1.0) * camera.width / 2.0;
    y = (1.0 - upward / half) * camera.height / 2.0;
}

TEST_F(ArrowTool, ADragFromThePressKeepsTheGrabbedDirectionUnderThePointer) {
    // Pressed at (x0, y0), dragged in steps of a few pixels to (x1, y1): after every step the
    // direction grabbed at the press shows within a pixel of the pointer.
    struct Case {
        double fov, elevation;
        int x0, y0, x1, y1;
    };
    const Case cases[] = {
        {90, 0, 600, 300, 400, 300},  {120, 0, 600, 300, 400, 300}, {25, 0, 200, 300, 400, 300},
        {90, 30, 400, 500, 700, 100}, {120, -40, 100, 350, 600, 250}, {25, 80, 450, 200, 380, 420},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "fov " << c.fov << ", from (" << c.x0 << ", " << c.y0 << ") to (" << c.x1
                                          << ", " << c.y1 << ") at elevation " << c.elevation);
        TCamera* camera = freshSceneCamera();
        camera->setViewpoint();
        camera->turn(0.0f, float(-500.0 * std::tan(c.elevation * std::acos(-1.0) / 180.0)));
        camera->fov = c.fov;
        TValueInertia::tickAll(1000.0);
        camera->setViewportSize(800, 600);
        tool.leftDown(c.x0, c.y0);
        const TDragHold held = camera->holdAt(c.x0, c.y0, true);
        int x = c.x0, y = c.y0;
        for (int step = 1; step <= 20; ++step) {
            int nx = c.x0 + (c.x1 - c.x0) * step / 20, ny = c.y0 + (c.y1 - c.y0) * step / 20;
            tool.drag(nx, ny, nx - x, ny - y, 0, 1);
            x = nx, y = ny;
            double gotX, gotY;
            pixelOf(*camera, held.grabbed, gotX, gotY);
            ASSERT_LT(std::hypot(gotX - x, gotY - y), 1.0)
                << "step " << step << ": expected the grabbed direction at (" << x << ", " << y << "), got (" << gotX
                << ", " << gotY << ")";
        }
    }
}

TEST_F(ArrowTool, SomethingElseTurningTheViewMidDragMakesItGrabAgain) {
    TCamera* camera = freshSceneCamera();
    camera->setViewpoint();
    TValueInertia::tickAll(1000.0);
    camera->setViewportSize(800, 600);
    tool.leftDown(300, 300);
    tool.drag(320, 300, 20, 0, 0, 1);
    camera->turn(100.0f, 0.0f);  // a held key, say
    const TDragHold regrabbed = camera->holdAt(320, 300, false);
    tool.drag(340, 300, 20, 0, 0, 1);
    double x, y;
    pixelOf(*camera, regrabbed.grabbed, x, y);
    EXPECT_NEAR(340.0, x, 1e-6) << "the direction under the pointer when the key turned the view";
    EXPECT_NEAR(300.0, y, 1e-6);
}

TEST_F(ArrowTool, MiddleDragZoomsByAShareOfTheFieldOfView) {
    // 1.5 % of the field of view a pixel at every zoom (1.35 degrees a pixel at 90).
    // Up (dy < 0) zooms in, down zooms out.
    const std::pair<double, int> cases[] = {{25.0, 4}, {90.0, -4}, {90.0, 4}, {120.0, -4}};
    for (auto [fov, dy] : cases) {
        TCamera* camera = freshSceneCamera();
        camera->setViewpoint();
        camera->fov = fov;
        TValueInertia::tickAll(1000.0);
        tool.drag(0, 0, 0, dy, 0, 4);
        EXPECT_NEAR(fov * (1.0 + dy * 0.015), camera->fov, 1e-4) << "fov " << fov << ", dy " << dy;
    }
}

TEST_F(ArrowTool, TheSourceIsAskedAtEveryInputAndNoCameraMeansNoMotion) {
    TCamera* current = nullptr;
    int asked = 0;
    TToolArrow asking{[&] {
        ++asked;
        return current;
    }};
    asking.leftDown(0, 0);
    asking.drag(0, 0, 5, 5, 0, 7);
    asking.wheel(20);
    EXPECT_EQ(3, asked) << "one question per input";

    // The scene root's next camera is the one the next input moves.
    TCamera* camera = freshSceneCamera();
    current = camera;
    TCamera expected;
    expected.rotate(-5.0f, -5.0f);
    asking.drag(0, 0, 5, 5, 0, 1);
    EXPECT_TRUE(sameState(expected, *camera));

    TToolArrow empty{nullptr};
    empty.leftDown(0, 0);
    empty.drag(0, 0, 5, 5, 0, 7);
    empty.wheel(20);
}

TEST(ToolManager, HoldsTheArrowToolActive) {
    TToolManager* manager = toolManager();
    EXPECT_EQ(manager, toolManager());
    ASSERT_EQ(1u, manager->tools.size());
    EXPECT_EQ(manager->tools[0], manager->activeTool);
    EXPECT_EQ("Arrow", manager->activeTool->name());
    EXPECT_FALSE(manager->activeTool->queryC());
    EXPECT_EQ(1u, manager->shortCuts.size());
}

TEST(ToolManager, MadeWithACameraItsToolsMoveThatCamera) {
    getInertia();
    TCamera camera;
    camera.setViewpoint();
    TValueInertia::tickAll(1000.0);
    TToolManager* manager = makeToolManager([&camera] { return &camera; });
    EXPECT_EQ(manager, toolManager()) << "the one made is the viewer's";
    manager->activeTool->wheel(20);
    EXPECT_EQ(90.0 - double(5.4f), camera.fov) << "the active tool zooms the camera it was given";
    makeToolManager(nullptr);
    destroyInertia();
}

TEST(ToolManager, IniPathIsTheProgramPathWithIniExtension) {
    std::string program = platform::programPath();
    ASSERT_FALSE(program.empty());
    EXPECT_TRUE(std::filesystem::equivalent(program, "/proc/self/exe"));
    // The test program has no extension, so ".INI" is appended.
    ASSERT_EQ(std::filesystem::path(program).extension(), "");
    EXPECT_EQ(program + ".INI", shortCutsIniPath());
}

std::string writeIni(const std::string& text) {
    std::string path = testsupport::makeTempDir() + "/viewer.INI";
    std::ofstream(path) << text;
    return path;
}

TEST(ToolManager, ShortCutsFromIniIgnoringLetterCase) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"[ShortCuts]\nArrow=Ctrl+A\n", "Ctrl+A"},
        {"[shortcuts]\r\nARROW = a ; b\r\n", "a ; b"},
        {"[SHORTCUTS]\narrow=first\narrow=second\n", "first"},
        {"[Other]\nArrow=x\n[ShortCuts]\nHand=y\n", ""},
        {"", ""},
    };
    TToolManager manager;
    for (const Case& c : cases) {
        manager.loadShortCuts(writeIni(c.text));
        ASSERT_EQ(1u, manager.shortCuts.size()) << c.text;
        EXPECT_EQ(c.expected, manager.shortCuts[0]) << "INI text: " << c.text;
    }
    manager.loadShortCuts(testsupport::makeTempDir() + "/missing.INI");
    EXPECT_EQ(std::vector<std::string>{""}, manager.shortCuts) << "a missing file gives one empty text";
}

TEST(ToolManager, ReportsUnusableShortCutsWithTheirLine) {
    struct Case {
        const char* text;
        int value;                // the Arrow tool's shortcut value
        const char* reportPart;   // a part of what goes to the error stream; "" for nothing
    } cases[] = {
        {"[ShortCuts]\nArrow=Ctrl+Shift+A\n", 0x4000 | 0x2000 | 'A', ""},
        {"; comment\n[Other]\nArrow=Ctrl+Foo\n[ShortCuts]\n\n  arrow = Ctrl+Foo\n", 0,
         ":6: cannot use the shortcut \"Ctrl+Foo\" for Arrow: \"Foo\" is not a key name"},
        {"[ShortCuts]\nthis line is no entry\nArrow=F2\n", 112 + 1, ":2: not a section header, an entry or a comment"},
    };
    for (const Case& c : cases) {
        TToolManager manager;
        std::ostringstream errors;
        std::string path = writeIni(c.text);
        manager.loadShortCuts(path, errors);
        ASSERT_EQ(1u, manager.shortCutValues.size());
        EXPECT_EQ(manager.shortCutValues[0], c.value) << "INI text: " << c.text;
        if (*c.reportPart) {
            EXPECT_NE(errors.str().find(path + c.reportPart), std::string::npos)
                << "INI text: " << c.text << "\nexpected the report to contain: " << path << c.reportPart
                << "\ngot: " << errors.str();
        } else {
            EXPECT_EQ(errors.str(), "") << "INI text: " << c.text;
        }
        EXPECT_EQ(manager.selectToolForShortCut(c.value), c.value != 0) << "INI text: " << c.text;
    }
}

TEST(ToolManager, LoadShortCutsReadsTheFileBesideTheProgram) {
    std::string path = shortCutsIniPath();
    ASSERT_FALSE(std::filesystem::exists(path)) << path << " is left over";
    {
        TToolManager manager;
        EXPECT_EQ(std::vector<std::string>{""}, manager.shortCuts) << "no INI beside the program";
    }
    std::ofstream(path) << "[ShortCuts]\nArrow=F2\n";
    TToolManager manager;
    std::filesystem::remove(path);
    EXPECT_EQ(std::vector<std::string>{"F2"}, manager.shortCuts);
}

}  // namespace
