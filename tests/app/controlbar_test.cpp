// The viewer's control bar in an 800 x 600 panel: the build with and without a start-up
// panorama, opening and folding the bar, hiding the pad, the play swap, re-layout on resize
// and the held arrow and zoom buttons moving the camera at a frame-rate independent speed.
#include <cmath>
#include <numeric>
#include "app/controlbar.h"
#include "app/sharedglobals.h"
#include "camera/camera.h"
#include "document/universe.h"
#include "tests/sgui/overlay_fixture.h"
#include "tests/support/platform/desktop/window_gl_context.h"

using namespace overlaytest;

namespace {

// The overlay's state and the viewer's flags that the bar reads, as a fresh process has them.
void resetBarState() {
    resetOverlayState();
    TSharedGlobals* flags = sharedGlobals();
    flags->arrowsShown = true;
    flags->barShown = true;
    flags->playing = false;
}

struct Rect {
    double x0, x1, y0, y1;
};

class ControlBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The program's other tests make main windows: the overlay draws on a window too.
        testsupport::ensureWindowGLContext();
        resetBarState();
        useSurface(800, 600);
        guiManager()->resize(800, 600);
    }
    void TearDown() override { resetBarState(); }

    static void build(bool panoramaAtStart, bool arrowsShown = true) {
        sharedGlobals()->barShown = !panoramaAtStart;
        sharedGlobals()->arrowsShown = arrowsShown;
        buildControlBar(nullptr);
    }
    // Lets every running animation reach its end.
    static void finishAnimations() { frameAt(glOwner()->tickNow + 3000); }

    static TSimpleGUIElementPtr button(const char* name) {
        TSimpleGUIElementPtr element = guiManager()->findElement(name);
        EXPECT_TRUE(element) << name << " was not built";
        return element;
    }
    static void expectAt(const char* name, Rect r, bool visible = true) {
        TSimpleGUIElementPtr element = button(name);
        if (!element) return;
        EXPECT_EQ(element->visible, visible) << name;
        EXPECT_TRUE(element->x0 == r.x0 && element->x1 == r.x1 && element->y0 == r.y0 && element->y1 == r.y1)
            << name << ": expected (" << r.x0 << ", " << r.x1 << ", " << r.y0 << ", " << r.y1 << "), got ("
            << element->x0 << ", " << element->x1 << ", " << element->y0 << ", " << element->y1 << ")";
    }
    // A click of the left button at overlay (x, y), as the main window reports it.
    static void leftClickAt(int x, int y) {
        TSimpleGUIManager* manager = guiManager();
        const int windowY = manager->viewHeight - y;
        if (manager->mouseMove(x, windowY)) {
            manager->fireEvent(SGE_MouseDown);
            manager->fireEvent(SGE_MouseUp);
            manager->click();
        } else {
            manager->fireEvent(SGE_BackgroundClick);
        }
    }
};

const char* const allNames[] = {"open_but", "play_but",   "play_stop_but", "mover_but_show", "mover_but_hide",
                                "fs_but",   "down_but",   "up_but",        "left_but",       "right_but",
                                "zoomin_but", "zoomout_but", "close_but"};

TEST_F(ControlBarTest, BuildWithoutPanoramaUnfoldsEveryGroupToItsHome) {
    build(false);
    TSimpleGUIManager* manager = guiManager();
    ASSERT_EQ(manager->elements.size(), 13u);
    for (int i = 0; i < 13; ++i) EXPECT_EQ(manager->namedIndex[allNames[i]], i) << allNames[i];
    EXPECT_TRUE(manager->enabled);
    EXPECT_EQ(TSimpleGUIElement::backgroundName, "SGUI_bkg");
    EXPECT_EQ(TSimpleGUIElement::litBackgroundName, "SGUI_bkg_lit");
    EXPECT_TRUE(TSimpleGUIElement::captionMaterial);
    EXPECT_EQ(manager->managerHandlers[SGE_Resize], &layoutControlBar);
    EXPECT_EQ(manager->managerHandlers[SGE_BackgroundClick], &toggleBar);
    EXPECT_EQ(button("open_but")->getIconName(), "folderopen");
    EXPECT_EQ(button("close_but")->getIconName(), "cross");
    EXPECT_EQ(button("right_but")->handlers[SGE_Tick], &onLookRight);
    EXPECT_EQ(button("play_but")->clickHandler, &togglePlay);
    EXPECT_NE(TSimpleGUIElement::backgroundTexture, -1);
    EXPECT_NE(TSimpleGUIElement::litBackgroundTexture, -1);
    for (auto& element : manager->elements)
        EXPECT_TRUE(glIsTexture(GLuint(element->iconTexture))) << element->getIconName() << " has no texture";

    // Everything starts as a point at its anchor.
    frameAt(glOwner()->tickNow);
    expectAt("open_but", {400, 400, 300, 300});
    expectAt("fs_but", {800, 800, 600, 600});
    expectAt("down_but", {400, 400, 0, 0});

    finishAnimations();
    expectAt("open_but", {330, 370, 330, 370});
    expectAt("play_but", {380, 420, 360, 400});
    expectAt("play_stop_but", {400, 400, 300, 300}, false);
    expectAt("mover_but_show", {400, 400, 300, 300}, false);
    expectAt("mover_but_hide", {430, 470, 330, 370});
    expectAt("fs_but", {740, 768, 570, 598});
    expectAt("close_but", {770, 798, 570, 598});
    expectAt("down_but", {368, 432, 4, 68});
    expectAt("up_but", {368, 432, 70, 134});
    expectAt("left_but", {302, 366, 4, 68});
    expectAt("right_but", {434, 498, 4, 68});
    expectAt("zoomin_but", {330, 362, 74, 106});
    expectAt("zoomout_but", {438, 470, 74, 106});
    EXPECT_TRUE(sharedGlobals()->barShown);
}

TEST_F(ControlBarTest, BuildAfterAStartUpPanoramaShowsOnlyThePadAndTheCorners) {
    build(true);
    finishAnimations();
    for (const char* name : {"open_but", "play_but", "play_stop_but", "mover_but_show", "mover_but_hide"})
        expectAt(name, {400, 400, 300, 300}, false);
    expectAt("fs_but", {740, 768, 570, 598});
    expectAt("close_but", {770, 798, 570, 598});
    expectAt("down_but", {368, 432, 4, 68});
    expectAt("zoomout_but", {438, 470, 74, 106});
}

TEST_F(ControlBarTest, AtScaleTwoEveryButtonAndOffsetIsTwiceItsDesignSizeWithItsImageDrawnAtTwice) {
    useSurface(1658, 1186);
    guiManager()->resize(1658, 1186);
    TSimpleGUIElement::scale = 2;
    build(false);
    finishAnimations();
    // The corner buttons 56 pixels square, 4 from the corner; the pad's arrows 128.
    expectAt("fs_but", {1658 - 120, 1658 - 64, 1186 - 60, 1186 - 4});
    expectAt("close_but", {1658 - 60, 1658 - 4, 1186 - 60, 1186 - 4});
    expectAt("down_but", {829 - 64, 829 + 64, 8, 136});
    expectAt("up_but", {829 - 64, 829 + 64, 140, 268});
    expectAt("zoomin_but", {829 - 140, 829 - 76, 148, 212});
    expectAt("open_but", {829 - 140, 829 - 60, 593 + 60, 593 + 140});
    expectAt("mover_but_hide", {829 + 60, 829 + 140, 593 + 60, 593 + 140});

    // A click near the left edge opens the bar moved in by twice the design margin.
    leftClickAt(400, 400);  // folds the open bar
    finishAnimations();
    leftClickAt(10, 400);
    finishAnimations();
    expectAt("open_but", {140 - 140, 140 - 60, 400 + 60, 400 + 140});

    // At scale 1.5 and more the images drawn at twice the size are the ones loaded.
    EXPECT_EQ(TSimpleGUIElement::imageNameAtScale("cross"), "cross_2x");
    TSimpleGUIElement::scale = 1.25;
    EXPECT_EQ(TSimpleGUIElement::imageNameAtScale("cross"), "cross");
}

TEST_F(ControlBarTest, ButtonsCarryTooltipsNamingTheirKeys) {
    build(false);
    const struct {
        const char* name;
        const char* tooltip;
    } cases[] = {
        {"open_but", "Open a panorama"},       {"play_but", "Turn the view on its own"},
        {"play_stop_but", "Stop turning"},     {"mover_but_show", "Show the arrow pad"},
        {"mover_but_hide", "Hide the arrow pad"}, {"fs_but", "Full screen"},
        {"down_but", "Look down (Down)"},      {"up_but", "Look up (Up)"},
        {"left_but", "Turn left (Left)"},      {"right_but", "Turn right (Right)"},
        {"zoomin_but", "Zoom in (+)"},         {"zoomout_but", "Zoom out (-)"},
        {"close_but", "Close (Escape)"},
    };
    // Without a window the open and full-screen actions have no shortcut to name; the
    // end-to-end tooltip test sees "Full screen (F)" on the real window.
    for (const auto& c : cases) EXPECT_EQ(button(c.name)->hint, c.tooltip) << c.name;
}

TEST_F(ControlBarTest, SecondBuildAddsNothing) {
    build(false);
    TSimpleGUIElementPtr open = button("open_but");
    buildControlBar(nullptr);
    EXPECT_EQ(guiManager()->elements.size(), 13u);
    EXPECT_EQ(button("open_but"), open);
}

TEST_F(ControlBarTest, BackgroundClicksOpenTheBarAroundThePointerAndFoldItBack) {
    build(true);
    finishAnimations();
    leftClickAt(100, 100);
    EXPECT_TRUE(sharedGlobals()->barShown);
    finishAnimations();
    expectAt("open_but", {30, 70, 130, 170});
    expectAt("play_but", {80, 120, 160, 200});
    expectAt("play_stop_but", {100, 100, 100, 100}, false);
    expectAt("mover_but_hide", {130, 170, 130, 170});
    expectAt("mover_but_show", {400, 400, 300, 300}, false);
    expectAt("zoomin_but", {330, 362, 74, 106});
    expectAt("zoomout_but", {438, 470, 74, 106});

    leftClickAt(600, 250);
    EXPECT_FALSE(sharedGlobals()->barShown);
    finishAnimations();
    for (const char* name : {"open_but", "play_but", "mover_but_hide"}) expectAt(name, {600, 600, 250, 250}, false);
    expectAt("zoomin_but", {330, 362, 74, 106});
}

TEST_F(ControlBarTest, WithThePadHiddenTheBarCarriesTheZoomButtons) {
    build(true, false);
    finishAnimations();
    expectAt("down_but", {400, 400, 0, 0}, false);
    leftClickAt(100, 100);
    finishAnimations();
    expectAt("zoomin_but", {50, 90, 50, 90});
    expectAt("zoomout_but", {110, 150, 50, 90});
    expectAt("mover_but_show", {130, 170, 130, 170});
    expectAt("mover_but_hide", {400, 400, 300, 300}, false);

    leftClickAt(300, 300);
    finishAnimations();
    expectAt("zoomin_but", {300, 300, 300, 300}, false);
    expectAt("zoomout_but", {300, 300, 300, 300}, false);
}

TEST_F(ControlBarTest, NearAnEdgeTheBarOpensMovedJustEnoughToStayInside) {
    // Clicks in overlay pixels (y upwards) of the 800 x 600 panel, with the pad shown and
    // hidden: where the open button (70 left of the point it opens around) lands tells the point.
    struct Case {
        int x, y;
        bool arrowsShown;
        int openX0, openY0;  // the open button's lower left corner when the bar is open
    };
    const Case cases[] = {
        {400, 300, true, 330, 330},   // in the middle: exactly around the click
        {5, 595, true, 0, 530},       // the top left corner (the window's (5, 5))
        {5, 5, true, 0, 35},          // bottom left: the pad's bar starts above the point
        {740, 560, true, 660, 498},   // just below the corner buttons: moved down clear of them
        {735, 595, true, 660, 498},   // at the top, beside the full-screen button
        {735, 595, false, 660, 498},  // the same with the zoom buttons in the bar
        {600, 595, true, 530, 530},   // near the top, left of the corner buttons: not moved down
        {795, 5, false, 660, 80},     // bottom right with the zoom buttons below the point
        {70, 100, false, 0, 130},     // just inside: not moved
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("click at " + std::to_string(c.x) + ", " + std::to_string(c.y) +
                     (c.arrowsShown ? ", pad shown" : ", pad hidden"));
        resetBarState();
        useSurface(800, 600);
        guiManager()->resize(800, 600);
        build(true, c.arrowsShown);
        finishAnimations();
        leftClickAt(c.x, c.y);
        ASSERT_TRUE(sharedGlobals()->barShown);
        finishAnimations();
        expectAt("open_but", {double(c.openX0), double(c.openX0 + 40), double(c.openY0), double(c.openY0 + 40)});
        for (const char* name : allNames) {
            TSimpleGUIElementPtr element = button(name);
            if (!element || !element->visible) continue;
            EXPECT_TRUE(element->x0 >= 0 && element->x1 <= 800 && element->y0 >= 0 && element->y1 <= 600)
                << name << ": expected inside the 800 x 600 panel, got (" << element->x0 << ", " << element->x1
                << ", " << element->y0 << ", " << element->y1 << ")";
            if (std::string(name) == "fs_but" || std::string(name) == "close_but") continue;
            for (const char* corner : {"fs_but", "close_but"}) {
                TSimpleGUIElementPtr other = button(corner);
                const bool overlap = element->x0 < other->x1 && other->x0 < element->x1 && element->y0 < other->y1 &&
                                     other->y0 < element->y1;
                EXPECT_FALSE(overlap) << name << " (" << element->x0 << ", " << element->x1 << ", " << element->y0
                                      << ", " << element->y1 << ") covers " << corner << " (" << other->x0 << ", "
                                      << other->x1 << ", " << other->y0 << ", " << other->y1 << ")";
            }
        }
    }
}

TEST_F(ControlBarTest, MoverButtonHidesAndShowsThePad) {
    build(false);
    finishAnimations();
    leftClickAt(450, 350);  // inside "mover_but_hide"
    EXPECT_FALSE(sharedGlobals()->arrowsShown);
    finishAnimations();
    expectAt("mover_but_hide", {450, 450, 350, 350}, false);
    expectAt("mover_but_show", {430, 470, 330, 370});
    for (const char* name : {"down_but", "up_but", "left_but", "right_but"}) expectAt(name, {400, 400, 0, 0}, false);
    expectAt("zoomin_but", {350, 390, 250, 290});
    expectAt("zoomout_but", {410, 450, 250, 290});

    leftClickAt(440, 340);  // inside "mover_but_show"
    EXPECT_TRUE(sharedGlobals()->arrowsShown);
    finishAnimations();
    expectAt("mover_but_show", {440, 440, 340, 340}, false);
    expectAt("mover_but_hide", {430, 470, 330, 370});
    expectAt("down_but", {368, 432, 4, 68});
    expectAt("right_but", {434, 498, 4, 68});
    expectAt("zoomin_but", {330, 362, 74, 106});
    expectAt("zoomout_but", {438, 470, 74, 106});
}

TEST_F(ControlBarTest, PlayButtonsSwapThroughTheClickPoint) {
    build(false);
    finishAnimations();
    const uint32_t clickTick = glOwner()->tickNow;
    leftClickAt(395, 370);
    EXPECT_TRUE(sharedGlobals()->playing);
    frameAt(clickTick + 250);
    EXPECT_TRUE(button("play_but")->visible) << "still folding";
    EXPECT_TRUE(button("play_stop_but")->visible);
    frameAt(clickTick + 501);
    expectAt("play_but", {395, 395, 370, 370}, false);
    expectAt("play_stop_but", {380, 420, 360, 400});

    leftClickAt(400, 380);
    EXPECT_FALSE(sharedGlobals()->playing);
    finishAnimations();
    expectAt("play_stop_but", {400, 400, 380, 380}, false);
    expectAt("play_but", {380, 420, 360, 400});
}

TEST_F(ControlBarTest, ResizeBringsAnOpenBarBackAroundTheNewCentre) {
    build(true);
    finishAnimations();
    leftClickAt(100, 100);
    finishAnimations();

    useSurface(1000, 700);
    guiManager()->resize(1000, 700);
    finishAnimations();
    expectAt("open_but", {430, 470, 380, 420});
    expectAt("play_but", {480, 520, 410, 450});
    expectAt("play_stop_but", {100, 100, 100, 100}, false);
    expectAt("mover_but_hide", {530, 570, 380, 420});
    expectAt("fs_but", {940, 968, 670, 698});
    expectAt("close_but", {970, 998, 670, 698});
    expectAt("down_but", {468, 532, 4, 68});
    expectAt("zoomin_but", {430, 462, 74, 106});
}

// Horizontal angle of the camera's direction, in radians from +Y towards +X.
double heading() {
    const TCADVec3 d = universe()->camera->direction;
    return std::atan2(d.x, d.y);
}

TEST_F(ControlBarTest, HeldRightArrowTurnsAboutFiveHundredPerSecondWhateverTheFrameRate) {
    ASSERT_NE(universe()->camera, nullptr);
    build(true);
    finishAnimations();
    const std::vector<std::vector<uint32_t>> frameSteps = {
        std::vector<uint32_t>(84, 12),                        // a steady 12 ms refresh
        std::vector<uint32_t>(25, 40),                        // a slow machine
        // uneven
        {12, 12, 40, 16, 33, 12, 100, 12, 12, 50, 25, 80, 12, 12, 60, 24, 100, 12, 40, 12, 64, 30, 100, 12, 12, 8, 98},
    };
    for (const auto& steps : frameSteps) {
        universe()->camera->reset();
        const double start = heading();
        ASSERT_TRUE(guiManager()->mouseMove(460, 600 - 30));
        guiManager()->fireEvent(SGE_MouseDown);
        double expected = 0;
        for (uint32_t step : steps) {
            frameAt(glOwner()->tickNow + step);
            // One turn(500 s, 0) per frame swings the point looked at by 0.01 * 500 s sideways.
            expected += std::atan(0.01 * 500 * step * 0.001 / universe()->camera->distance);
        }
        const double seconds = std::accumulate(steps.begin(), steps.end(), 0u) * 0.001;
        const double turned = heading() - start;
        EXPECT_NEAR(turned, expected, 1e-4) << steps.size() << " frames";
        EXPECT_NEAR(turned, 0.01 * 500 * seconds / universe()->camera->distance, 0.01)
            << steps.size() << " frames over " << seconds << " s";

        guiManager()->fireEvent(SGE_MouseUp);
        const double released = heading();
        frameAt(glOwner()->tickNow + 100);
        EXPECT_EQ(heading(), released) << "the view stops with the release";
    }
}

TEST_F(ControlBarTest, HeldTurnsFollowTheFieldOfView) {
    // The pad's buttons and the arrow keys (which call the same handlers) turn in proportion to
    // the field of view: at 90 degrees 500 units a second as ever, at 25 a good deal slower, so
    // that the picture crosses the window at one pace at every zoom.
    build(true);
    TCamera* camera = universe()->camera;
    ASSERT_NE(camera, nullptr);
    struct Case {
        double fov;
        bool (*handler)(int, int);
        double sideways, upwards;  // the handler's units a second at fov 90
    } cases[] = {{90, onLookRight, 500, 0}, {25, onLookRight, 500, 0}, {120, onLookLeft, -500, 0},
                 {25, onLookUp, 0, 500},    {90, onLookDown, 0, -500},  {120, onLookUp, 0, 500}};
    for (const Case& c : cases) {
        camera->reset();
        camera->setViewpoint();
        camera->fov = c.fov;  // this camera runs unsmoothed: the field is the drawn angle
        ASSERT_EQ(camera->fieldOfView(true), c.fov);
        glOwner()->tickPrevious = 1000;
        glOwner()->tickNow = 1100;  // a 0.1-second frame
        ASSERT_TRUE(c.handler(0, 0));
        // turn(a, b) moves the point looked at by 0.01 a sideways and 0.01 b down, at distance 5.
        const double scale = c.fov / 90.0;
        const double expectedHeading = std::atan(0.01 * c.sideways * 0.1 * scale / camera->distance);
        const double expectedElevation = std::atan(0.01 * c.upwards * 0.1 * scale / camera->distance);
        EXPECT_NEAR(expectedHeading, heading(), 1e-6) << "fov " << c.fov;
        EXPECT_NEAR(expectedElevation, std::asin(camera->direction.z), 1e-6) << "fov " << c.fov;
    }
    // Outside panorama mode (an object looked at from outside) the field of view does not change
    // the pace.
    camera->reset();
    camera->freeLook = camera->fovZoom = false;
    camera->fov = 25.0;
    glOwner()->tickPrevious = 1000;
    glOwner()->tickNow = 1100;
    const double before = heading();
    ASSERT_TRUE(onLookRight(0, 0));
    EXPECT_NEAR(std::atan(0.01 * 500 * 0.1 / camera->distance), heading() - before, 1e-6);
    camera->reset();
    camera->setViewpoint();
}

TEST_F(ControlBarTest, PadHandlersMoveTheCameraOnlyWhenThereIsOne) {
    build(true);
    TCamera* camera = universe()->camera;
    ASSERT_NE(camera, nullptr);
    camera->reset();
    camera->setViewpoint();  // panorama mode, where zooming narrows the field of view
    glOwner()->tickPrevious = 1000;
    glOwner()->tickNow = 1100;
    // zoom(10 s) with s = 0.1 is a step of 1, which narrows the view by 3 %.
    const double fovBefore = camera->fieldOfView(false);
    EXPECT_TRUE(onZoomIn(0, 0));
    EXPECT_NEAR(camera->fov, fovBefore * 0.97, 1e-4);
    EXPECT_TRUE(onZoomOut(0, 0));
    EXPECT_NEAR(camera->fov, fovBefore * 0.97 * 1.03, 1e-4) << "zoom out widens by the same step";
    const double zDirection = camera->direction.z;
    EXPECT_TRUE(onLookUp(0, 0));
    EXPECT_GT(camera->direction.z, zDirection) << "looking up raises the view";

    universe()->camera = nullptr;
    EXPECT_FALSE(onLookLeft(0, 0));
    EXPECT_FALSE(onZoomOut(0, 0));
    universe()->camera = camera;
}

}  // namespace
