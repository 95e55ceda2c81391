// Timing of overlay animations: tick arithmetic across the counter's wrap, linear and eased
// samples, zero durations, end actions and the order against the frame's overlay pass.
#include <cmath>
#include "tests/sgui/overlay_fixture.h"

using namespace overlaytest;

namespace {

// Drives overlay animations with a hand-set tick counter instead of real time, so each sample has
// an exact expected position. A test starts an animation at the current tick, moves the tick
// forward and advances the element, which then updates its rectangle and drops animators that have
// ended. The last test goes through the manager and reads pixels back, to check that an end action
// takes effect before drawing. Overlay state is global, so the fixture resets it before and after
// every test.
class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::ensureGLContext();
        resetOverlayState();
        // An animation takes its start from this counter, so with 1000 here a later tick of 1317
        // means 317 ms elapsed.
        glOwner()->tickNow = 1000;
    }
    void TearDown() override { resetOverlayState(); }

    // A shown button at (0, 0, 0, 0), as the control bar makes them.
    static TSimpleGUIButton pointButton() { return TSimpleGUIButton(0, 0, 0, 0, "", "", -1, 0, 0); }

    // The tick must be set before the call, because advancing reads the counter to find the
    // elapsed time.
    static void advanceTo(TSimpleGUIElement& element, uint32_t tick) {
        glOwner()->tickNow = tick;
        element.advanceAnimations();
    }
};

TEST_F(AnimatorTest, ElapsedTimeCountsAcrossTheWrapOfTheTickCounter) {
    glOwner()->tickNow = 0xFFFFFFFAu;  // six milliseconds before the counter wraps to 0
    TSimpleGUIButton button = pointButton();
    button.animateTo(1000, 2000, 3000, 4000, false, 1.0, SGA_Done);
    ASSERT_EQ(button.animators.size(), 1u);
    EXPECT_EQ(button.animators.begin()->first->startTick, 0xFFFFFFFAu);

    // In unsigned 32-bit arithmetic 10 - 0xFFFFFFFA is 16. Comparing the two ticks directly would
    // put the start far in the future.
    advanceTo(button, 10);
    // 16 ms of a 1 s linear move: 1.6 % of each distance.
    EXPECT_NEAR(button.x0, 16.0, 1e-9);
    // The second target value belongs to x1, not y0: a rectangle is given as x0, x1, y0, y1.
    EXPECT_NEAR(button.x1, 32.0, 1e-9);
    EXPECT_NEAR(button.y0, 48.0, 1e-9);
    EXPECT_NEAR(button.y1, 64.0, 1e-9);
    EXPECT_EQ(button.animators.size(), 1u) << "a wrapped start must not look like a finished animation";
}

TEST_F(AnimatorTest, LinearAndEasedSamplesFollowTheirCurves) {
    // The eased curve is (1 - cos(pi * t)) / 2. At 125 of 500 ms t is 0.25, which gives about
    // 14.64 of 100, and by symmetry 375 ms gives about 85.36.
    const double eased125 = 100 * (1 - std::cos(M_PI / 4)) / 2;
    struct Sample {
        bool eased;
        uint32_t afterMs;
        double expectedX0;
        // An animation ends only when more than its duration has passed. At 500 ms the target is
        // reached but the animator still counts as running; at 501 ms it is gone.
        size_t runningAfter;
    };
    const Sample samples[] = {
        {false, 125, 25.0, 1}, {false, 250, 50.0, 1}, {false, 500, 100.0, 1}, {false, 501, 100.0, 0},
        {true, 125, eased125, 1}, {true, 250, 50.0, 1}, {true, 375, 100 - eased125, 1}, {true, 501, 100.0, 0},
    };
    for (const Sample& sample : samples) {
        // The clock goes back before each sample, since the previous one left it ahead and the new
        // start is read from it.
        glOwner()->tickNow = 1000;
        TSimpleGUIButton button = pointButton();
        button.animateTo(100, 0, 0, 0, sample.eased, 0.5, SGA_Done);
        advanceTo(button, 1000 + sample.afterMs);
        EXPECT_NEAR(button.x0, sample.expectedX0, 1e-9)
            << (sample.eased ? "eased" : "linear") << " at " << sample.afterMs << " ms";
        EXPECT_EQ(button.animators.size(), sample.runningAfter)
            << (sample.eased ? "eased" : "linear") << " at " << sample.afterMs << " ms";
    }
}

TEST_F(AnimatorTest, LastStepLandsExactlyOnTheTargetWhateverTheEasing) {
    for (bool eased : {false, true}) {
        glOwner()->tickNow = 1000;
        TSimpleGUIButton button(3, 7, 11, 13, "", "", -1, 0, 0);
        button.animateTo(-333, 777, 101, -59, eased, 0.3, SGA_Done);
        advanceTo(button, 1100);
        // At 317 ms the 300 ms move is over. The exact comparisons below require the stored target
        // itself, because an interpolated value could be off by a rounding error.
        advanceTo(button, 1317);
        EXPECT_EQ(button.x0, -333.0);
        EXPECT_EQ(button.x1, 777.0);
        EXPECT_EQ(button.y0, 101.0);
        EXPECT_EQ(button.y1, -59.0);
        EXPECT_TRUE(button.animators.empty());
        EXPECT_TRUE(button.visible) << "SGA_Done leaves the button shown";
    }
}

TEST_F(AnimatorTest, ZeroDurationIsAtTheTargetAtOnceAndEndsOnceTimeHasPassed) {
    TSimpleGUIButton button(10, 20, 30, 40, "", "", -1, 0, 0);
    button.animateTo(50, 60, 70, 80, true, 0.0, SGA_Hide);
    // Elapsed time and duration are both zero here, so the progress can't come from a plain
    // division; the target is expected at once.
    advanceTo(button, 1000);
    EXPECT_EQ(button.x0, 50.0);
    EXPECT_EQ(button.y1, 80.0);
    EXPECT_EQ(button.animators.size(), 1u) << "no time has passed yet: still running";
    EXPECT_TRUE(button.visible);

    advanceTo(button, 1001);
    EXPECT_TRUE(button.animators.empty());
    EXPECT_FALSE(button.visible) << "SGA_Hide hides the button when it ends";
}

TEST_F(AnimatorTest, AnimationsMoveOnlyWhenTheElementIsAdvanced) {
    TSimpleGUIButton button = pointButton();
    button.animateTo(100, 100, 100, 100, false, 1.0, SGA_Done);
    glOwner()->tickNow = 1500;
    EXPECT_EQ(button.x0, 0.0) << "the rectangle changes only in advanceAnimations";
    button.advanceAnimations();
    EXPECT_NEAR(button.x0, 50.0, 1e-9);
}

TEST_F(AnimatorTest, HiddenElementKeepsRunningItsOtherAnimators) {
    TSimpleGUIButton button = pointButton();
    const double from[4] = {0, 0, 0, 0};
    const double far[4] = {0, 200, 0, 0};
    // The target equals the start, so this animator never moves the button and only its hide at
    // the end matters.
    const double near[4] = {0, 0, 0, 0};
    // Two animators at once, as expand adds one beside a running movement.
    button.animators[new TSimpleGUIAnimator(from, near, 0.1, false, SGA_Hide)] = SGA_Running;
    button.animators[new TSimpleGUIAnimator(from, far, 1.0, false, SGA_Done)] = SGA_Running;

    // After 200 ms the 100 ms animator has ended and hidden the button, while the 1 s one goes on.
    advanceTo(button, 1200);
    EXPECT_FALSE(button.visible);
    ASSERT_EQ(button.animators.size(), 1u);
    // Half of the second has passed, so x1 is halfway from 0 to 200.
    advanceTo(button, 1500);
    EXPECT_NEAR(button.x1, 100.0, 1e-9) << "the remaining animator still moves the hidden button";

    button.animateTo(5, 5, 5, 5, false, 1.0, SGA_Done);
    EXPECT_TRUE(button.animators.empty()) << "animateTo discards the running one and adds none while hidden";
}

TEST_F(AnimatorTest, HideThatEndsInAFrameIsNotDrawnByThatFramesOverlayPass) {
    useSurface(256, 256);
    TSimpleGUIElement::backgroundTexture = makeNinePatch(0xFFFFFFFFu, 0xFFFFFFFFu);
    TSimpleGUIManager* manager = guiManager();
    manager->enabled = true;
    TSimpleGUIElementPtr button = manager->addButton("b", "", 100, 140, 100, 140, 0, 0);
    manager->animateElement(button->index, 120, 120, 120, 120, true, 0.25, 0, 0, SGA_Hide);

    auto drawFrame = [&](uint32_t tick) {
        // Clearing to black each time keeps white pixels of the previous frame from passing as
        // drawn ones.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        frameAt(tick);
        manager->render();
    };
    // At 100 of 250 ms the eased progress is about 0.35, so the button still spans roughly 107 to
    // 133 and covers the probed pixel at 120.
    drawFrame(1100);
    EXPECT_EQ(rgbAt(120, 120), 0xFFFFFF00u) << "the shrinking button is still drawn while it runs";
    drawFrame(1300);
    EXPECT_FALSE(button->visible);
    EXPECT_EQ(rgbAt(120, 120), 0x00000000u) << "the ended hide is applied before the same frame draws";
}

}  // namespace
