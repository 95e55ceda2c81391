// Overlay elements and buttons: hit edges, events and the pressed state, the animation start
// rules, and the drawn nine-patch and icon checked through GL feedback and read-back pixels.
#include <set>
#include "tests/sgui/overlay_fixture.h"

using namespace overlaytest;

namespace {

// The handlers are plain functions, so what they record lives here at file scope. SetUp clears
// only calls; lastX and lastY mean something only after a handler has run in the same test.
int calls = 0;
int lastX = 0, lastY = 0;
// Returns true where otherHandler returns false, so the result of handleEvent or click also tells
// which handler ran.
bool countingHandler(int x, int y) {
    ++calls;
    lastX = x;
    lastY = y;
    return true;
}
bool otherHandler(int, int) { return false; }

// Static overlay state and the clock in glOwner() outlive a single test, so they are reset before
// and after each one.
class ElementTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::ensureGLContext();
        resetOverlayState();
        // Gives every test the same clock value. No test in this fixture steps a frame, so
        // animators are examined as they were created.
        glOwner()->tickNow = 5000;
        calls = 0;
    }
    void TearDown() override { resetOverlayState(); }
};

TEST_F(ElementTest, ButtonContainsItsLeftAndBottomEdgesButNotItsRightAndTop) {
    // The rectangle arguments run x0, x1, y0, y1, so this button spans x 10 to 50 and y 20 to 60.
    // An edge counts as inside only at the lower end: 10 <= x < 50 and 20 <= y < 60.
    TSimpleGUIButton button(10, 50, 20, 60, "", "", -1, 0, 0);
    struct Case {
        int x, y;
        bool hit;
    };
    // The first two points are the lowest and highest pixels inside. The misses lie on the right
    // edge, on the top edge, one pixel left, one pixel below, and on the outer corner.
    const Case cases[] = {{10, 20, true},  {49, 59, true},  {50, 20, false}, {10, 60, false},
                          {9, 30, false},  {30, 19, false}, {30, 40, true},  {50, 60, false}};
    for (const Case& c : cases)
        EXPECT_EQ(button.hitTest(c.x, c.y), c.hit) << "point (" << c.x << ", " << c.y << ")";

    button.visible = false;
    EXPECT_FALSE(button.hitTest(30, 40)) << "a hidden button is never hit";
    button.visible = true;
    button.enabled = false;
    EXPECT_FALSE(button.hitTest(30, 40)) << "a disabled button is never hit";

    // With both x edges at 30, no x can satisfy 30 <= x < 30, so even the button's own corner
    // misses.
    TSimpleGUIButton point(30, 30, 40, 40, "", "", -1, 0, 0);
    EXPECT_FALSE(point.hitTest(30, 40)) << "a zero-size button contains nothing";

    TSimpleGUIElement plain;
    // A plain element starts hidden and disabled. Both flags are turned on so that the miss below
    // comes from the element's type and not from its flags.
    plain.visible = plain.enabled = true;
    plain.setRect(0, 100, 0, 100);
    EXPECT_FALSE(plain.hitTest(50, 50)) << "a plain element is never under the pointer";
    EXPECT_EQ(plain.typeName(), "SG_Nothing");
    EXPECT_EQ(button.typeName(), "SG_Button");
}

TEST_F(ElementTest, ConstructorsSetTheirDefaults) {
    TSimpleGUIElement plain;
    EXPECT_FALSE(plain.visible);
    EXPECT_FALSE(plain.enabled);
    EXPECT_EQ(plain.iconTexture, -1);
    EXPECT_EQ(plain.index, -1);

    // The four edges all differ, and so do the two anchors, so a constructor that swapped two of
    // them would fail here.
    TSimpleGUIButton button(1, 2, 3, 4, "cap", "tip", 7, 2, 1);
    EXPECT_TRUE(button.visible);
    EXPECT_TRUE(button.enabled);
    EXPECT_FALSE(button.pressed);
    EXPECT_EQ(button.caption, "cap");
    EXPECT_EQ(button.getHint(), "tip");
    EXPECT_EQ(button.iconTexture, 7);
    EXPECT_EQ(button.hAnchor, 2);
    EXPECT_EQ(button.vAnchor, 1);
    EXPECT_EQ(button.x0, 1.0);
    EXPECT_EQ(button.y1, 4.0);
}

TEST_F(ElementTest, HandlersAreFoundByEventAndClickNeedsAHit) {
    TSimpleGUIButton button(0, 10, 0, 10, "", "", -1, 0, 0);
    button.setHandler(SGE_Click, countingHandler);
    EXPECT_TRUE(button.handlers.empty()) << "the click handler is kept apart";
    EXPECT_EQ(button.clickHandler, &countingHandler);

    button.setHandler(SGE_Enter, countingHandler);
    button.setHandler(SGE_Enter, otherHandler);
    // Both checks are needed: false is otherHandler's answer, and the zero count shows that
    // countingHandler did not run beside it.
    EXPECT_FALSE(button.handleEvent(SGE_Enter, 1, 1)) << "the second handler replaces the first";
    EXPECT_EQ(calls, 0);

    EXPECT_FALSE(button.handleEvent(SGE_Resize, 1, 1));
    // A lookup through a map's operator[] would insert an empty handler and make this count 1.
    EXPECT_EQ(button.handlers.count(SGE_Resize), 0u) << "looking an event up adds no entry";

    EXPECT_TRUE(button.click(5, 6));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(lastX, 5);
    EXPECT_EQ(lastY, 6);
    // x = 10 is the right edge, which is already outside, although a click handler is set.
    EXPECT_FALSE(button.click(10, 5)) << "no click outside the rectangle";
    button.enabled = false;
    EXPECT_FALSE(button.click(5, 5)) << "no click on a disabled button";
    EXPECT_EQ(calls, 1);
}

TEST_F(ElementTest, TickRepeatsOnlyBetweenPressAndReleaseOrLeave) {
    TSimpleGUIButton button(0, 10, 0, 10, "", "", -1, 0, 0);
    button.setHandler(SGE_Tick, countingHandler);
    // The tick handler is set, but the event reaches it only while pressed is true.
    EXPECT_FALSE(button.handleEvent(SGE_Tick, 1, 1));
    EXPECT_EQ(calls, 0) << "an unpressed button does not run its tick handler";

    // No handler is set for SGE_MouseDown, yet the event still marks the button as pressed. The
    // press state does not depend on handlers.
    button.handleEvent(SGE_MouseDown, 1, 1);
    EXPECT_TRUE(button.handleEvent(SGE_Tick, 1, 1));
    EXPECT_TRUE(button.handleEvent(SGE_Tick, 1, 1));
    EXPECT_EQ(calls, 2);

    // Leaving clears pressed, and SGE_Enter does not set it again, so only a new SGE_MouseDown
    // restarts the repeat.
    button.handleEvent(SGE_Leave, 20, 20);
    EXPECT_FALSE(button.pressed);
    button.handleEvent(SGE_Enter, 1, 1);
    EXPECT_FALSE(button.handleEvent(SGE_Tick, 1, 1)) << "coming back does not resume the repeat";

    button.handleEvent(SGE_MouseDown, 1, 1);
    // Releasing over the button ends the repeat just as leaving does, and the count stays at the 2
    // ticks of the first press.
    button.handleEvent(SGE_MouseUp, 1, 1);
    EXPECT_FALSE(button.handleEvent(SGE_Tick, 1, 1));
    EXPECT_EQ(calls, 2);
}

TEST_F(ElementTest, AnimateToDiscardsOneRunningAnimatorAndNoneIsAddedWhileHidden) {
    TSimpleGUIButton button(0, 10, 0, 10, "", "", -1, 0, 0);
    const double from[4] = {0, 10, 0, 10};
    const double to[4] = {5, 5, 5, 5};
    // The animators go into the button's map as raw pointers and the test never deletes them;
    // animateTo discards them from there.
    auto* first = new TSimpleGUIAnimator(from, to, 1.0, false, SGA_Done);
    auto* second = new TSimpleGUIAnimator(from, to, 1.0, false, SGA_Done);
    button.animators[first] = SGA_Running;
    button.animators[second] = SGA_Running;
    // The map is keyed by pointer, so its order follows addresses and not the order of creation.
    // The survivor therefore has to be read from the map and cannot be assumed to be second.
    TSimpleGUIAnimator* kept = button.animators.rbegin()->first;  // the later one in the map's order

    // The count goes 2 - 1 + 1 = 2, so the size alone would not show a discard; the lookup of kept
    // shows which animators may go.
    button.animateTo(20, 30, 20, 30, false, 1.0, SGA_Done);
    ASSERT_EQ(button.animators.size(), 2u) << "one discarded, one added";
    EXPECT_EQ(button.animators.count(kept), 1u) << "only the first in map order is discarded";

    button.visible = false;
    button.animateTo(40, 50, 40, 50, false, 1.0, SGA_Done);
    EXPECT_EQ(button.animators.size(), 1u) << "a hidden button still loses one animator but gains none";
    // The hidden calls take the count from 2 to 1 and then to 0. The last call finds an empty map
    // and must cope with it.
    button.animateTo(40, 50, 40, 50, false, 1.0, SGA_Done);
    button.animateTo(40, 50, 40, 50, false, 1.0, SGA_Done);
    EXPECT_TRUE(button.animators.empty());
}

TEST_F(ElementTest, KeepEdgeKeepsTheCurrentEdge) {
    TSimpleGUIButton button(10, 20, 30, 40, "", "", -1, 0, 0);
    // Edges are given as x0, x1, y0, y1. With keepEdge for x0 and y1, the target becomes 10, 80,
    // 5, 40: the two kept values come from the button's present rectangle.
    button.animateTo(keepEdge, 80, 5, keepEdge, false, 0.5, SGA_Done);
    ASSERT_EQ(button.animators.size(), 1u);
    const TSimpleGUIAnimator* animator = button.animators.begin()->first;
    EXPECT_EQ(animator->to[0], 10.0);
    EXPECT_EQ(animator->to[1], 80.0);
    EXPECT_EQ(animator->to[2], 5.0);
    EXPECT_EQ(animator->to[3], 40.0);
    EXPECT_EQ(animator->from[1], 20.0);
    EXPECT_EQ(animator->duration, 0.5);
    EXPECT_EQ(animator->endAction, SGA_Done);
}

// A corner of an expected quad: window position and texture coordinate.
struct ExpectedVertex {
    double x, y, s, t;
};

// The ten quads a button sends to GL: nine background patches, then the icon.
std::vector<std::vector<ExpectedVertex>> expectedQuads(double x0, double x1, double y0, double y1, double bx,
                                                       double by) {
    // X and Y hold the cut lines between patches. For a button from 100 to 112 with a border of 3
    // they are 100, 103, 109 and 112. The texture cuts stay at a quarter and three quarters
    // whatever the button's size, matching the 4 of 16 texels in makeNinePatch.
    const double X[4] = {x0, x0 + bx, x1 - bx, x1};
    const double Y[4] = {y0, y0 + by, y1 - by, y1};
    const double U[4] = {0, 0.25, 0.75, 1};
    std::vector<std::vector<ExpectedVertex>> quads;
    // Patches run left to right within a row and rows run bottom to top. Each quad starts at its
    // top-left corner and goes counterclockwise. The order of the quads matters, because the test
    // walks them in sequence.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            quads.push_back({{X[i], Y[j + 1], U[i], U[j + 1]},
                             {X[i], Y[j], U[i], U[j]},
                             {X[i + 1], Y[j], U[i + 1], U[j]},
                             {X[i + 1], Y[j + 1], U[i + 1], U[j + 1]}});
    // The icon covers just the centre patch but uses its whole texture, hence coordinates from 0
    // to 1.
    quads.push_back({{X[1], Y[2], 0, 1}, {X[1], Y[1], 0, 0}, {X[2], Y[1], 1, 0}, {X[2], Y[2], 1, 1}});
    return quads;
}

// Feedback returns floats, so positions may differ by a thousandth of a pixel. The texture
// tolerance is far below the 0.25 step between cuts, so neighbouring corners cannot be confused.
bool sameVertex(const FeedbackVertex& got, const ExpectedVertex& expected) {
    return std::abs(got.x - expected.x) < 1e-3 && std::abs(got.y - expected.y) < 1e-3 &&
           std::abs(got.texture[0] - expected.s) < 1e-5 && std::abs(got.texture[1] - expected.t) < 1e-5;
}

// Maps one unit to one pixel with y upwards, so feedback positions compare directly with button
// edges. It holds only for a 256 x 256 surface, so useSurface must be called with that size.
void setUpOverlayProjection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 256, 0, 256, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
}

TEST_F(ElementTest, DrawsANinePatchWithFixedBordersAndTheIconOverTheInside) {
    useSurface(256, 256);
    setUpOverlayProjection();
    TSimpleGUIElement::backgroundTexture = makeNinePatch(0xFF0000FFu, 0x00FF00FFu);
    const int icon = makeTexture(1, 1, {0x0000FFFFu});
    struct Case {
        int x0, x1, y0, y1;
        // Expected borders in x and y. A 12 x 40 button gets 12 / 4 = 3 across and the full 4
        // upwards; an 8 x 2 button gets 2 and 0.5.
        double bx, by;
    };
    // Borders are 4 pixels, or a quarter of a side shorter than 16.
    const Case cases[] = {{100, 112, 50, 90, 3, 4}, {20, 60, 20, 60, 4, 4}, {10, 74, 100, 164, 4, 4},
                          {30, 30, 30, 30, 0, 0}, {5, 13, 5, 7, 2, 0.5}};
    for (const Case& c : cases) {
        TSimpleGUIButton button(c.x0, c.x1, c.y0, c.y1, "", "", icon, 0, 0);
        auto polygons = capturePolygons([&] { button.draw(false); });
        auto quads = expectedQuads(c.x0, c.x1, c.y0, c.y1, c.bx, c.by);
        // Comparing the x edges is enough because the one case with no width has no height either.
        const bool degenerate = c.x0 == c.x1;
        if (degenerate) {
            // Zero-area polygons may be dropped by the rasterizer's feedback; whatever remains is the point.
            for (auto& polygon : polygons)
                for (auto& v : polygon) EXPECT_TRUE(std::abs(v.x - 30) < 1e-3 && std::abs(v.y - 30) < 1e-3);
            continue;
        }
        // Each quad may reach the feedback buffer whole or split; walk the expected quads in order.
        size_t quad = 0;
        // Collects the corners met so far of the current quad. A quad split into triangles gives
        // three corners first and the fourth with the second triangle; only then does the walk
        // move on.
        std::set<int> seen;
        for (auto& polygon : polygons) {
            ASSERT_LT(quad, quads.size()) << "more polygons than the ten quads for " << c.x1 - c.x0 << " x "
                                          << c.y1 - c.y0;
            for (auto& v : polygon) {
                int corner = -1;
                for (int k = 0; k < 4; ++k)
                    if (sameVertex(v, quads[quad][k])) corner = k;
                EXPECT_GE(corner, 0) << "quad " << quad << " of button " << c.x1 - c.x0 << " x " << c.y1 - c.y0
                                     << ": unexpected vertex (" << v.x << ", " << v.y << ") texel ("
                                     << v.texture[0] << ", " << v.texture[1] << ")";
                seen.insert(corner);
            }
            if (seen.size() == 4) {
                ++quad;
                seen.clear();
            }
        }
        // Catches missing quads, while the assertion inside the loop catches surplus polygons.
        EXPECT_EQ(quad, quads.size()) << "button " << c.x1 - c.x0 << " x " << c.y1 - c.y0;
    }
}

TEST_F(ElementTest, ButtonWithoutTexturesDrawsNoPolygonsAndHiddenOnesChangeNoState) {
    useSurface(256, 256);
    setUpOverlayProjection();
    // The icon is -1 and SetUp has put both backgrounds back to -1, so there is nothing textured
    // to draw.
    TSimpleGUIButton button(20, 60, 20, 60, "", "", -1, 0, 0);
    EXPECT_TRUE(capturePolygons([&] { button.draw(true); }).empty());
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING)) << "element drawing leaves lighting off";

    // Drawing a visible element turns lighting off, so finding it still on shows that the hidden
    // one touched no state. The background is set so that the lack of polygons is due to visible
    // alone.
    glEnable(GL_LIGHTING);
    button.visible = false;
    TSimpleGUIElement::backgroundTexture = makeNinePatch(0xFFFFFFFFu, 0xFFFFFFFFu);
    EXPECT_TRUE(capturePolygons([&] { button.draw(false); }).empty());
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING)) << "a hidden element leaves the state alone";
    // resetOverlayState does not restore GL switches, so the test turns lighting off itself.
    glDisable(GL_LIGHTING);
}

TEST_F(ElementTest, PixelsShowBorderIconUprightAndLitBackground) {
    useSurface(256, 256);
    setUpOverlayProjection();
    const uint32_t red = 0xFF0000FFu, green = 0x00FF00FFu, white = 0xFFFFFFFFu, grey = 0x808080FFu;
    TSimpleGUIElement::backgroundTexture = makeNinePatch(red, green);
    TSimpleGUIElement::litBackgroundTexture = makeNinePatch(white, grey);
    // Icon: left column blue at the bottom and yellow at the top, right column transparent.
    const int icon = makeTexture(2, 2, {0x0000FFFFu, 0x00000000u, 0xFFFF00FFu, 0x00000000u});
    // The 40-pixel button has 4-pixel borders, so the icon fills 104 to 136 both ways and its
    // texels meet at 120. The probe at (110, 110) thus hits the lower left texel and (110, 130)
    // the upper left one.
    TSimpleGUIButton button(100, 140, 100, 140, "", "", icon, 0, 0);

    // Clears first, so that blending never mixes in the result of an earlier draw.
    auto drawOnBlack = [&](bool lit) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        button.draw(lit);
    };
    drawOnBlack(false);
    struct Probe {
        int x, y;
        uint32_t rgb;
        const char* what;
    };
    // Expected colours have a zero low byte because rgbAt masks out alpha. The last two probes lie
    // just outside and must keep the black clear colour; y = 140 is the top edge, which the button
    // does not cover.
    const Probe plain[] = {{101, 120, 0xFF000000u, "left border"},  {120, 101, 0xFF000000u, "bottom border"},
                           {138, 138, 0xFF000000u, "top-right corner"}, {110, 110, 0x0000FF00u, "icon bottom"},
                           {110, 130, 0xFFFF0000u, "icon top"},     {130, 120, 0x00FF0000u, "middle under clear icon"},
                           {99, 120, 0x00000000u, "left of the button"}, {120, 140, 0x00000000u, "above the top edge"}};
    for (const Probe& p : plain)
        EXPECT_EQ(rgbAt(p.x, p.y), p.rgb) << p.what << " at (" << p.x << ", " << p.y << ")";

    drawOnBlack(true);
    EXPECT_EQ(rgbAt(101, 120), 0xFFFFFF00u) << "lit border";
    EXPECT_EQ(rgbAt(130, 120), 0x80808000u) << "lit middle";
    EXPECT_EQ(rgbAt(110, 130), 0xFFFF0000u) << "icon over the lit background";

    // -1 means there is no lit texture, so a lit draw must fall back to the red border.
    TSimpleGUIElement::litBackgroundTexture = -1;
    drawOnBlack(true);
    EXPECT_EQ(rgbAt(101, 120), 0xFF000000u) << "without a lit texture the plain background is used";
}

}  // namespace
