// The overlay manager: pointer conversion, hover rules and their events, dispatch, anchored
// placement, the enabled switch, and the 2D pass with its matrices and drawing order.
#include <algorithm>
#include <string>
#include <vector>
#include "materials/materialmanager.h"
#include "scene/gldrawer.h"
#include "tests/sgui/overlay_fixture.h"

using namespace overlaytest;
using testsupport::FeedbackPolygon;

namespace {

// One handler call. For pointer events x and y are bottom-up view coordinates; for a resize they
// hold the new width and height.
struct Event {
    std::string what;
    int x, y;
};
// Shared by the handlers below, which are plain functions and can keep no state of their own.
// SetUp empties it, so indices count from the start of each test.
std::vector<Event> events;

bool onEnterA(int x, int y) { events.push_back({"enter A", x, y}); return true; }
bool onLeaveA(int x, int y) { events.push_back({"leave A", x, y}); return true; }
bool onEnterB(int x, int y) { events.push_back({"enter B", x, y}); return true; }
bool onLeaveB(int x, int y) { events.push_back({"leave B", x, y}); return true; }
bool onTick(int x, int y) { events.push_back({"tick", x, y}); return true; }
bool onDown(int x, int y) { events.push_back({"down", x, y}); return true; }
bool onClick(int x, int y) { events.push_back({"click", x, y}); return true; }
bool onBackground(int x, int y) { events.push_back({"background", x, y}); return true; }
bool onResize(int x, int y) { events.push_back({"resize", x, y}); return false; }

// Joins the labels in call order, so one string comparison checks which handlers ran, how often
// and in what sequence. Coordinates are not included and are checked on single entries.
std::string names() {
    std::string all;
    for (auto& e : events) all += (all.empty() ? "" : ", ") + e.what;
    return all;
}

class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::ensureGLContext();
        // This destroys any earlier manager, so the guiManager() call below creates a new one. A
        // new manager starts disabled, which is why enabled is set at the end.
        resetOverlayState();
        useSurface(800, 600);
        events.clear();
        manager = guiManager();
        manager->resize(800, 600);
        manager->enabled = true;
    }
    void TearDown() override { resetOverlayState(); }

    // Borrowed from guiManager(). It dangles after destroyGuiManager(), so a test that calls that
    // must fetch the pointer again.
    TSimpleGUIManager* manager = nullptr;
};

TEST_F(ManagerTest, AccessorMakesOneManagerAndDestroyClearsIt) {
    EXPECT_EQ(guiManager(), manager);
    // Gives the old manager an element and leaves it enabled, so that an empty, disabled one
    // afterwards proves replacement. Comparing pointers would not, since the new object may get
    // the old address.
    manager->addButton("a", "", 0, 1, 0, 1, 0, 0);
    destroyGuiManager();
    TSimpleGUIManager* fresh = guiManager();
    EXPECT_TRUE(fresh->elements.empty());
    EXPECT_FALSE(fresh->enabled);
    EXPECT_EQ(fresh->hoverIndex, -1);
    manager = fresh;
}

TEST_F(ManagerTest, DisabledManagerRecordsThePointerButTakesNothing) {
    manager->addButton("a", "", 0, 100, 0, 100, 0, 0);
    manager->enabled = false;
    // y becomes 600 - 550 = 50, so the point is inside the button and would be a hit if the
    // manager were enabled.
    EXPECT_FALSE(manager->mouseMove(50, 550));
    EXPECT_EQ(manager->pointerX, 50);
    EXPECT_EQ(manager->pointerY, 50);
    EXPECT_EQ(manager->hoverIndex, -1);
    EXPECT_FALSE(manager->click());
}

TEST_F(ManagerTest, PointerYIsFlippedToBottomUp) {
    // The flip is the view height minus y, 600 - 100 = 500, without a further 1 taken off.
    manager->mouseMove(12, 100);
    EXPECT_EQ(manager->pointerX, 12);
    EXPECT_EQ(manager->pointerY, 500);
}

TEST_F(ManagerTest, SharedEdgeBelongsToTheRightHandNeighbour) {
    manager->addButton("left", "", 10, 50, 0, 40, 0, 0);
    manager->addButton("right", "", 50, 90, 0, 40, 0, 0);
    // y = 590 becomes 10, inside both buttons' height. At x = 50 the left button has ended and the
    // right one begins; x = 90 is past both.
    EXPECT_TRUE(manager->mouseMove(50, 590));
    EXPECT_EQ(manager->hoverIndex, 1);
    EXPECT_TRUE(manager->mouseMove(49, 590));
    EXPECT_EQ(manager->hoverIndex, 0);
    EXPECT_FALSE(manager->mouseMove(90, 590));
    EXPECT_EQ(manager->hoverIndex, -1);
}

TEST_F(ManagerTest, HoveredElementKeepsTheHoverOtherwiseTheLowerIndexWins) {
    // The buttons overlap from x = 50 up to 100, so x = 75 lies in both and x = 120 only in the
    // second.
    TSimpleGUIElementPtr a = manager->addButton("a", "", 0, 100, 0, 100, 0, 0);
    TSimpleGUIElementPtr b = manager->addButton("b", "", 50, 150, 0, 100, 0, 0);
    a->setHandler(SGE_Enter, onEnterA);
    a->setHandler(SGE_Leave, onLeaveA);
    b->setHandler(SGE_Enter, onEnterB);
    b->setHandler(SGE_Leave, onLeaveB);

    EXPECT_TRUE(manager->mouseMove(75, 550));  // in both, coming from nowhere
    EXPECT_EQ(manager->hoverIndex, 0) << "the lower index wins";
    // The old element's leave event comes before the new one's enter event, and both carry the new
    // pointer position.
    EXPECT_TRUE(manager->mouseMove(120, 550));  // only in b
    EXPECT_EQ(manager->hoverIndex, 1);
    EXPECT_TRUE(manager->mouseMove(75, 560));  // back into the overlap
    EXPECT_EQ(manager->hoverIndex, 1) << "the hovered element keeps the hover";
    // Still three events: moving within the hovered element fires neither enter nor leave.
    EXPECT_EQ(names(), "enter A, leave A, enter B");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].x, 120);
    EXPECT_EQ(events[1].y, 50) << "events get bottom-up coordinates";

    b->visible = false;
    // The pointer is sent to the same place again so that the hover is worked out anew with the
    // element hidden.
    EXPECT_TRUE(manager->mouseMove(75, 560));
    EXPECT_EQ(manager->hoverIndex, 0) << "a hidden element loses the hover";
    EXPECT_EQ(names(), "enter A, leave A, enter B, leave B, enter A");

    a->visible = false;
    // With both hidden there is a leave event without a matching enter, and the false result says
    // the overlay did not take the pointer.
    EXPECT_FALSE(manager->mouseMove(75, 560));
    EXPECT_EQ(manager->hoverIndex, -1);
    EXPECT_EQ(names(), "enter A, leave A, enter B, leave B, enter A, leave A");
}

TEST_F(ManagerTest, PressSlideOffAndBackDoesNotResumeTheRepeat) {
    TSimpleGUIElementPtr button = manager->addButton("pad", "", 100, 164, 0, 64, 0, 0);
    button->setHandler(SGE_Tick, onTick);
    button->setHandler(SGE_MouseDown, onDown);

    manager->mouseMove(120, 580);
    frameAt(100);
    EXPECT_EQ(names(), "") << "hovering alone does not repeat";
    // An assertion, since fireEvent sends the press to the hovered element and the rest of the
    // test would mean nothing without one.
    ASSERT_TRUE(manager->mouseMove(120, 580));
    manager->fireEvent(SGE_MouseDown);
    // Each frame gives one tick event while the button is pressed, so two frames after the press
    // add exactly two entries.
    frameAt(112);
    frameAt(124);
    EXPECT_EQ(names(), "down, tick, tick");
    EXPECT_EQ(events[1].x, 120);
    EXPECT_EQ(events[1].y, 20);

    EXPECT_FALSE(manager->mouseMove(300, 580));  // slide off: SGE_Leave releases the press
    // These two frames, one off the button and one back on it, must add nothing: hovering again
    // does not restore the press.
    frameAt(136);
    EXPECT_TRUE(manager->mouseMove(120, 580));  // and back on
    frameAt(148);
    EXPECT_EQ(names(), "down, tick, tick") << "the repeat stays off until the next press";
}

TEST_F(ManagerTest, EventsGoToTheHoveredElementOrTheManagersHandler) {
    TSimpleGUIElementPtr button = manager->addButton("a", "", 0, 100, 0, 100, 0, 0);
    button->setHandler(SGE_Click, onClick);
    button->setHandler(SGE_MouseDown, onDown);
    // This handler belongs to the manager itself, so it runs wherever the pointer is. The two set
    // above need their button to be hovered.
    manager->setHandler(SGE_BackgroundClick, onBackground);

    manager->mouseMove(300, 300);
    EXPECT_FALSE(manager->fireEvent(SGE_MouseDown)) << "no hovered element";
    EXPECT_FALSE(manager->click());
    EXPECT_TRUE(manager->fireEvent(SGE_BackgroundClick));

    manager->mouseMove(40, 560);
    EXPECT_TRUE(manager->fireEvent(SGE_MouseDown));
    EXPECT_TRUE(manager->click());
    EXPECT_TRUE(manager->fireEvent(SGE_BackgroundClick)) << "the background handler does not ask about hover";
    EXPECT_EQ(names(), "background, down, click, background");
    EXPECT_EQ(events[0].x, 300);
    // The log holds background, down, click, background, so entry 0 has the first pointer position
    // and entry 2 the second, with y = 600 - 560 = 40.
    EXPECT_EQ(events[0].y, 300);
    EXPECT_EQ(events[2].x, 40);
    EXPECT_EQ(events[2].y, 40);

    // Passing nullptr removes the handler, and firing the event then returns false instead of
    // calling through a null pointer.
    manager->setHandler(SGE_BackgroundClick, nullptr);
    EXPECT_FALSE(manager->fireEvent(SGE_BackgroundClick));
}

TEST_F(ManagerTest, ResizeStoresTheSizeAndCallsTheResizeHandler) {
    // No resize handler is set yet, so this call only stores the size. That is why the log later
    // holds a single entry.
    manager->resize(320, 200);
    EXPECT_EQ(manager->viewWidth, 320);
    EXPECT_EQ(manager->viewHeight, 200);
    manager->setHandler(SGE_Resize, onResize);
    manager->resize(640, 480);
    EXPECT_EQ(names(), "resize");
    EXPECT_EQ(events[0].x, 640);
    EXPECT_EQ(events[0].y, 480);
}

TEST_F(ManagerTest, AnchorsOffsetTheEdgesFromTheWindowsSize) {
    // Only the GL surface changes here; manager->resize is not called, so the manager still holds
    // 800 x 600 until addButton reads the new size.
    useSurface(801, 601);
    struct Case {
        int hAnchor, vAnchor;
        double x0, y0;
    };
    // Anchor 0 adds nothing, 1 adds the whole size and 2 adds half of it rounded down. For x0 = 10
    // at width 801 that gives 10, 811 and 10 + 400 = 410; for y0 = 20 at height 601 it gives 20,
    // 621 and 320.
    const Case cases[] = {{0, 0, 10, 20}, {1, 1, 811, 621}, {2, 2, 410, 320}, {2, 0, 410, 20}};
    for (const Case& c : cases) {
        TSimpleGUIElementPtr button = manager->addButton("b", "", 10, 30, 20, 40, c.hAnchor, c.vAnchor);
        EXPECT_EQ(button->x0, c.x0) << "anchors " << c.hAnchor << ", " << c.vAnchor;
        EXPECT_EQ(button->x1, c.x0 + 20) << "anchors " << c.hAnchor << ", " << c.vAnchor;
        EXPECT_EQ(button->y0, c.y0) << "anchors " << c.hAnchor << ", " << c.vAnchor;
        EXPECT_EQ(button->y1, c.y0 + 20) << "anchors " << c.hAnchor << ", " << c.vAnchor;
    }
    EXPECT_EQ(manager->viewWidth, 801) << "addButton takes the size from the GL owner";
    // All four buttons share one name. The older ones stay in elements, but the name now leads
    // only to the last.
    EXPECT_EQ(manager->findElement("b"), manager->elements.back()) << "a repeated name points at the newest";
    EXPECT_EQ(manager->elements.size(), 4u);
}

TEST_F(ManagerTest, AnimateElementPlacesRelativeToTheAnchorsOfTheCall) {
    useSurface(801, 600);
    TSimpleGUIElementPtr button = manager->addButton("b", "", 0, 0, 0, 0, 1, 0);  // right edge
    ASSERT_EQ(button->x0, 801.0);
    glOwner()->tickNow = 1000;

    // One frame 5000 ms later is well past the longest run here, 0.5 seconds, so a single tick
    // brings the animation to its end.
    auto finishAnimations = [] { frameAt(glOwner()->tickNow + 5000); };
    // Anchor 2 turns -10 and 10 into 390 and 410. The -1 falls back to the button's vertical
    // anchor 0, which leaves 5 and 15 as they are.
    EXPECT_TRUE(manager->animateElement(0, -10, 10, 5, 15, true, 0.5, 2, -1, SGA_Done));
    finishAnimations();
    EXPECT_EQ(button->x0, 390.0) << "centre anchor of an 801-pixel window adds 400";
    EXPECT_EQ(button->x1, 410.0);
    EXPECT_EQ(button->y0, 5.0) << "-1 stands for the element's own vertical anchor";
    EXPECT_EQ(button->hAnchor, 1) << "the call's anchors are not stored";

    // Here the horizontal anchor falls back to the button's own 1, so -20 becomes 781. The call's
    // vertical anchor 1 turns 40 into 640, which lies above the 600-pixel view and is not clamped.
    EXPECT_TRUE(manager->animateNamed("b", -20, keepEdge, keepEdge, 40, false, 0.1, -1, 1, SGA_Done));
    finishAnimations();
    EXPECT_EQ(button->x0, 781.0);
    EXPECT_EQ(button->x1, 410.0) << "keepEdge passes unchanged";
    EXPECT_EQ(button->y0, 5.0);
    EXPECT_EQ(button->y1, 640.0);

    // The only element has index 0, so 1 is the first index past the end. Bad indices and unknown
    // names return false and start nothing.
    EXPECT_FALSE(manager->animateElement(1, 0, 0, 0, 0, true, 0.1, 0, 0, SGA_Done));
    EXPECT_FALSE(manager->animateElement(-1, 0, 0, 0, 0, true, 0.1, 0, 0, SGA_Done));
    EXPECT_FALSE(manager->animateNamed("missing", 0, 0, 0, 0, true, 0.1, 0, 0, SGA_Done));
    EXPECT_EQ(manager->namedIndex.count("missing"), 0u);
    EXPECT_FALSE(manager->findElement("missing"));
    // Finished animations are removed from the element, and the refused calls above added none.
    EXPECT_TRUE(button->animators.empty());
}

TEST_F(ManagerTest, TickAdvancesAnimationsEvenWhenDisabled) {
    TSimpleGUIElementPtr button = manager->addButton("b", "", 0, 0, 0, 0, 0, 0);
    manager->enabled = false;
    // The clock is set before the animation starts, so the frame at 1500 is 500 ms into a
    // one-second run: halfway from 0 to 100.
    glOwner()->tickNow = 1000;
    manager->animateElement(0, 100, 100, 100, 100, false, 1.0, 0, 0, SGA_Done);
    frameAt(1500);
    EXPECT_EQ(button->x0, 50.0);
}

TEST_F(ManagerTest, RenderDrawsTheHoveredElementLastAndLitAndRestoresTheMatrices) {
    // Border and middle have the same colour, so a probe anywhere in a button tells plain red from
    // lit green.
    TSimpleGUIElement::backgroundTexture = makeNinePatch(0xFF0000FFu, 0xFF0000FFu);
    TSimpleGUIElement::litBackgroundTexture = makeNinePatch(0x00FF00FFu, 0x00FF00FFu);
    manager->addButton("a", "", 100, 200, 100, 200, 0, 0);
    manager->addButton("b", "", 150, 250, 100, 200, 0, 0);  // drawn over a where they overlap

    // Neither matrix is left as identity, so a pass that merely reset them would fail the
    // comparison below.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glScaled(0.5, 0.5, 0.5);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(3, 4, 5);
    GLfloat projectionBefore[16], modelviewBefore[16], after[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projectionBefore);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelviewBefore);
    // Depth writing and the depth function are set to values the pass does not leave behind, so
    // the checks after it show its own changes.
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);

    auto drawOnBlack = [&] {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        manager->render();
    };
    drawOnBlack();
    EXPECT_EQ(rgbAt(175, 150), 0xFF000000u) << "unlit, later index on top";
    GLint mode = 0, depthFunction = 0;
    GLboolean depthMask = GL_TRUE;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    // The pass restores both matrices but not the matrix mode or the depth settings. Code drawing
    // after it has to set those itself.
    EXPECT_EQ(mode, GL_PROJECTION);
    EXPECT_EQ(depthFunction, GL_ALWAYS);
    EXPECT_EQ(depthMask, GL_FALSE);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << "the pass leaves texturing off after its last element";
    EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "the pass leaves blending off after its last element";
    EXPECT_FALSE(TSimpleGUIElement::inOverlayPass);
    glGetFloatv(GL_PROJECTION_MATRIX, after);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], projectionBefore[i]) << "projection element " << i;
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(after[i], modelviewBefore[i]) << "modelview element " << i;

    // The point becomes (120, 150), left of b, which starts at 150. The probe at x = 175 lies in
    // the overlap and the one at x = 225 only in b.
    ASSERT_TRUE(manager->mouseMove(120, 450));  // a
    drawOnBlack();
    EXPECT_EQ(rgbAt(175, 150), 0x00FF0000u) << "the hovered element is drawn last, lit";
    EXPECT_EQ(rgbAt(225, 150), 0xFF000000u) << "the other stays unlit";

    manager->enabled = false;
    drawOnBlack();
    EXPECT_EQ(rgbAt(175, 150), 0u) << "a disabled overlay draws nothing";
    // The pass leaves depth writing off, which would also stop glClear from clearing the depth
    // buffer, so the usual settings are put back for later tests.
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
}

TEST_F(ManagerTest, HintIsDrawnCentredBelowTheMiddleAndStaysInsideALowView) {
    // The limits start inside out so that the first vertex sets all four. With no polygons they
    // stay that way, so the count must be checked before they are used.
    struct Bounds {
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        size_t polygons = 0;
    };
    // Measures everything the manager draws. That equals the hint alone only because this test
    // adds no elements.
    auto hintBounds = [&] {
        Bounds bounds;
        for (const FeedbackPolygon& polygon : capturePolygons([&] { manager->render(); })) {
            ++bounds.polygons;
            for (const FeedbackVertex& vertex : polygon) {
                bounds.minX = std::min(bounds.minX, vertex.x);
                bounds.maxX = std::max(bounds.maxX, vertex.x);
                bounds.minY = std::min(bounds.minY, vertex.y);
                bounds.maxY = std::max(bounds.maxY, vertex.y);
            }
        }
        return bounds;
    };

    EXPECT_EQ(hintBounds().polygons, 0u) << "no hint, no elements: nothing drawn";

    manager->hint = "Open a panorama: click here or press Ctrl+F1";
    Bounds wide = hintBounds();
    ASSERT_GT(wide.polygons, 0u) << "the hint's glyphs are drawn";
    EXPECT_NEAR((wide.minX + wide.maxX) / 2, 400.0f, 12.0f) << "centred across the 800-pixel view";
    EXPECT_GT(wide.maxX - wide.minX, 200.0f) << "a whole line of text, got " << wide.maxX - wide.minX;
    // In window coordinates y grows upwards, so below the middle means smaller y: the text must
    // lie between 150 and 250.
    EXPECT_LT(wide.maxY, 300.0f - 50.0f) << "below the bar's lowest buttons, 50 pixels under the middle";
    EXPECT_GT(wide.minY, 150.0f) << "and not far below them";

    manager->enabled = false;
    Bounds off = hintBounds();
    EXPECT_EQ(off.polygons, wide.polygons) << "the hint is drawn while the elements are off";
    manager->enabled = true;

    // The surface and the manager's stored size must change together. The middle is now at 30, and
    // 50 pixels below it would be -20, outside the view, so the hint has to be kept inside.
    useSurface(800, 60);
    manager->resize(800, 60);
    Bounds low = hintBounds();
    ASSERT_GT(low.polygons, 0u);
    EXPECT_GE(low.minY, 0.0f) << "inside a 60-pixel-high view";
    EXPECT_LE(low.maxY, 60.0f) << "inside a 60-pixel-high view";
}

TEST_F(ManagerTest, ResolveTexturesGivesMinusOneForEmptyNames) {
    TSimpleGUIElementPtr button = manager->addButton("a", "", 0, 10, 0, 10, 0, 0);
    // A value set beforehand, so that finding -1 afterwards shows that resolveTextures overwrote
    // it.
    button->setIconTexture(42);
    EXPECT_EQ(button->getIconName(), "");
    manager->resolveTextures();
    EXPECT_EQ(button->iconTexture, -1);
    EXPECT_EQ(TSimpleGUIElement::backgroundTexture, -1);
    EXPECT_EQ(TSimpleGUIElement::litBackgroundTexture, -1);
}

TEST_F(ManagerTest, ResolveTexturesTakesTheProgramsImagesAndStopsAtAnUnknownName) {
    TSimpleGUIElement::backgroundName = "SGUI_bkg";
    TSimpleGUIElement::litBackgroundName = "sgui_BKG_lit";  // found without regard to case
    // Elements are resolved in the order they were added, so the failing name is placed between
    // one that must be resolved and one that must not be reached.
    TSimpleGUIElementPtr known = manager->addButton("known", "cross", 0, 10, 0, 10, 0, 0);
    TSimpleGUIElementPtr unknown = manager->addButton("unknown", "no_such_image", 0, 10, 0, 10, 0, 0);
    TSimpleGUIElementPtr after = manager->addButton("after", "zoomin", 0, 10, 0, 10, 0, 0);
    // A marker that glGenTextures cannot return; finding it unchanged shows that this element was
    // not reached.
    after->setIconTexture(-7);
    EXPECT_THROW(manager->resolveTextures(), std::exception) << "the loader's error reaches the caller";
    // Both backgrounds already have textures although the call threw, so they are resolved before
    // the failing element.
    EXPECT_NE(TSimpleGUIElement::backgroundTexture, -1);
    EXPECT_NE(TSimpleGUIElement::litBackgroundTexture, -1);
    EXPECT_NE(TSimpleGUIElement::backgroundTexture, TSimpleGUIElement::litBackgroundTexture);
    EXPECT_TRUE(glIsTexture(GLuint(known->iconTexture))) << "textures resolved before the error stay set";
    EXPECT_EQ(after->iconTexture, -7) << "nothing after the failing name is resolved";
}

}  // namespace
