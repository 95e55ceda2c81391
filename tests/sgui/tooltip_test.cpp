// The overlay's tooltip: its timing on a hand-stepped frame clock, and where and how large the
// manager draws it.
#include "sgui/sgui_tooltip.h"
#include "tests/sgui/overlay_fixture.h"

using namespace overlaytest;
using testsupport::FeedbackPolygon;
using testsupport::FeedbackVertex;
using testsupport::capturePolygons;

namespace {

TEST(TooltipTiming, AppearsAfterTheDelayOnTheElementAndStartsAgainOnAnother) {
    const uint32_t delay = TSimpleGUITooltip::delayMilliseconds;
    EXPECT_GE(delay, 500u);
    EXPECT_LE(delay, 800u);
    TSimpleGUITooltip tooltip;
    // Steps of (tick, element under the pointer or -2 for "no move", expected shown index).
    const struct {
        uint32_t tick;
        int pointerOver;
        int shown;
    } steps[] = {
        {1000, 3, -1},              // the pointer arrives on element 3
        {1000 + delay - 1, -2, -1},  // a tick short of the delay
        {1000 + delay, -2, 3},       // shown on the tick the delay ends
        {1000 + delay + 5000, -2, 3},  // and stays while the pointer rests
        {3000, 3, 3},               // moving within the same element changes nothing
        {7000, 4, -1},              // another element: hidden, the wait starts again
        {7000 + delay - 1, -2, -1},
        {7000 + delay, -2, 4},
        {8000, -1, -1},             // off every element
        {9000, -2, -1},
    };
    for (const auto& step : steps) {
        if (step.pointerOver != -2) tooltip.pointerOver(step.pointerOver, step.tick);
        tooltip.advance(step.tick);
        EXPECT_EQ(tooltip.shownIndex(), step.shown) << "at tick " << step.tick;
    }
}

TEST(TooltipTiming, APressHidesItUntilThePointerLeavesAndTheWaitSurvivesTheClocksWrap) {
    TSimpleGUITooltip tooltip;
    const uint32_t delay = TSimpleGUITooltip::delayMilliseconds;
    tooltip.pointerOver(1, 100);
    EXPECT_TRUE(tooltip.pending());
    tooltip.dismiss();
    EXPECT_FALSE(tooltip.pending()) << "nothing to wait for after a press";
    tooltip.advance(100 + 10 * delay);
    EXPECT_EQ(tooltip.shownIndex(), -1) << "a pressed element shows no tooltip while the pointer stays";
    tooltip.pointerOver(-1, 200);
    tooltip.pointerOver(1, 300);
    EXPECT_TRUE(tooltip.advance(300 + delay)) << "back on the element after leaving it";
    EXPECT_EQ(tooltip.shownIndex(), 1);

    TSimpleGUITooltip wrapping;
    const uint32_t nearEnd = 0xFFFFFFFFu - 100;
    wrapping.pointerOver(2, nearEnd);
    wrapping.advance(nearEnd + 50);
    EXPECT_EQ(wrapping.shownIndex(), -1);
    wrapping.advance(nearEnd + delay);  // past the counter's wrap
    EXPECT_EQ(wrapping.shownIndex(), 2);
}

class TooltipDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::ensureGLContext();
        resetOverlayState();
        useSurface(800, 600);
        manager = guiManager();
        manager->resize(800, 600);
        manager->enabled = true;
        frameAt(1000);
    }
    void TearDown() override { resetOverlayState(); }

    // The pointer at overlay (x, y), y up, as the main window reports it.
    void pointAt(int x, int y) { manager->mouseMove(x, manager->viewHeight - y); }

    TSimpleGUIManager* manager = nullptr;
};

TEST_F(TooltipDrawingTest, TheHoveredButtonsHintShowsBesideItOnTheFrameClockInsideTheView) {
    TSimpleGUIElementPtr corner = manager->addButton("corner", "", 770, 798, 570, 598, 0, 0);
    TSimpleGUIElementPtr silent = manager->addButton("silent", "", 100, 140, 100, 140, 0, 0);
    TSimpleGUIElementPtr low = manager->addButton("low", "", 368, 432, 4, 68, 0, 0);
    corner->setHint("Close (Escape)");
    low->setHint("Look down (Down)");

    pointAt(780, 580);
    frameAt(1000 + TSimpleGUITooltip::delayMilliseconds - 12);
    EXPECT_EQ(manager->tooltipText(), "") << "before the delay";
    EXPECT_TRUE(manager->tooltip.pending());
    frameAt(1000 + TSimpleGUITooltip::delayMilliseconds);
    EXPECT_EQ(manager->tooltipText(), "Close (Escape)");
    int x0, x1, y0, y1;
    ASSERT_TRUE(manager->tooltipBox(x0, x1, y0, y1));
    EXPECT_LE(x1, 800) << "kept inside the view's right edge, got right edge " << x1;
    EXPECT_LT(y1, 570) << "below the corner button, got top " << y1;
    EXPECT_GT(x1 - x0, 60) << "a box that holds the text, got width " << x1 - x0;
    const int height = y1 - y0;
    // Something is drawn inside the box: its quad and the glyphs.
    size_t inside = 0;
    for (const FeedbackPolygon& polygon : capturePolygons([&] { manager->render(); }))
        for (const FeedbackVertex& vertex : polygon)
            inside += vertex.x >= x0 - 1 && vertex.x <= x1 + 1 && vertex.y >= y0 - 1 && vertex.y <= y1 + 1;
    EXPECT_GT(inside, 20u) << "the box and its text are drawn";

    // A press hides it.
    manager->fireEvent(SGE_MouseDown);
    EXPECT_EQ(manager->tooltipText(), "");

    // An element without a hint has no tooltip.
    pointAt(120, 120);
    frameAt(5000);
    EXPECT_FALSE(manager->tooltip.pending());
    EXPECT_EQ(manager->tooltipText(), "");

    // At the view's bottom the box goes above the element; at scale 2 it is twice as high.
    TSimpleGUIElement::scale = 2;
    pointAt(400, 30);
    frameAt(9000);
    EXPECT_EQ(manager->tooltipText(), "Look down (Down)");
    ASSERT_TRUE(manager->tooltipBox(x0, x1, y0, y1));
    EXPECT_GT(y0, 68) << "above the low button, got bottom " << y0;
    EXPECT_EQ(y1 - y0, 2 * height) << "the box's height at scale 2";
}

}  // namespace
