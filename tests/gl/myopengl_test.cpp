// The GL owner: frame clock, viewport, clear and context creation, against real OpenGL.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <cmath>
#include "gl/myopengl.h"
#include "platform/ticks.h"
#include "tests/support/platform/gl_test_context.h"

TEST(MyOpenGL, ANewOwnerHasNoContextNoTicksAndNoFrame) {
    TMyOpenGL owner;
    EXPECT_EQ(owner.renderingContext, nullptr);
    EXPECT_EQ(owner.window, nullptr);
    EXPECT_EQ(owner.tickNow, 0u);
    EXPECT_EQ(owner.tickPrevious, 0u);
    EXPECT_FALSE(owner.isInFrame());
    EXPECT_FALSE(owner.contextReady);
    EXPECT_EQ(glOwner(), glOwner()) << "one owner per process";
}

// The ticks are unsigned milliseconds. From 0xFFFFFFF0 to 5 an unsigned difference would be 21 ms,
// but the rule compares the two ticks first and gives 0. The last case, 0xFFFFFFFF ms, would turn
// negative in a signed 32-bit integer.
TEST(MyOpenGL, ElapsedSecondsIsTheTickDifferenceOrZeroWhenTheTickWentBack) {
    struct Case {
        uint32_t previous, now;
        double seconds;
    } cases[] = {
        {1000, 1012, 0.012},        // two frames of the 12 ms timer
        {5000, 7000, 2.0},          // a frame after a two-second modal dialog
        {4242, 4242, 0.0},          // the same tick
        {3000, 2000, 0.0},          // tickNow < tickPrevious
        {0xFFFFFFF0u, 5, 0.0},      // the tick count wrapped around
        {0, 0xFFFFFFFFu, 4294967.295},
    };
    for (const Case& c : cases) {
        TMyOpenGL owner;
        owner.tickPrevious = c.previous;
        owner.tickNow = c.now;
        // The tolerance also demands a double result: near 4294967 a float can only step by 0.5.
        EXPECT_NEAR(owner.elapsedSeconds(), c.seconds, 1e-9) << "previous " << c.previous << ", now " << c.now;
    }
}

TEST(MyOpenGL, FrameClockMarksTheFrameAndSwapClosesIt) {
    testsupport::ensureGLContext();
    TMyOpenGL owner;
    // The tick may advance during the call, so the frame's tick is held between a reading before
    // it and one after it.
    uint32_t before = platform::tickCount();
    owner.startFrameClock();
    uint32_t after = platform::tickCount();
    EXPECT_TRUE(owner.isInFrame());
    EXPECT_GE(owner.tickNow, before);
    EXPECT_LE(owner.tickNow, after);
    uint32_t frameTick = owner.tickNow;
    owner.swap();  // no window attached: only the clock closes
    EXPECT_FALSE(owner.isInFrame());
    EXPECT_EQ(owner.tickPrevious, frameTick);
    // swap copies tickNow to tickPrevious and leaves tickNow alone, so the elapsed time is 0 until
    // the next startFrameClock takes a new tick.
    EXPECT_DOUBLE_EQ(owner.elapsedSeconds(), 0.0);

    owner.startFrameClock();
    owner.clearInFrame();
    EXPECT_FALSE(owner.isInFrame());
    // A tick set by hand shows that stopFrameClock copies the stored tickNow and does not read the
    // clock again.
    owner.tickNow = 77;
    owner.stopFrameClock();
    EXPECT_EQ(owner.tickPrevious, 77u);
    // The frame was already closed above, so the flag is raised by hand to give resetFrameClock
    // something to clear.
    owner.inFrame = true;
    owner.resetFrameClock();
    EXPECT_EQ(owner.tickNow, 0u);
    EXPECT_EQ(owner.tickPrevious, 0u);
    EXPECT_FALSE(owner.isInFrame());
}

TEST(MyOpenGL, SetViewportSetsGLAndStoresTheSize) {
    testsupport::ensureGLContext();
    TMyOpenGL owner;
    owner.setViewport(200, 120);
    // A viewport size cannot be negative, so a query that wrote nothing would show up as -1.
    GLint viewport[4] = {-1, -1, -1, -1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 200);
    EXPECT_EQ(viewport[3], 120);
    int width = 0, height = 0;
    owner.surfaceSize(width, height);
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 120);
    // The viewport belongs to the context and not to this owner, so 200 x 120 would otherwise
    // outlast the test.
    owner.setViewport(256, 256);
}

// In 0x80402010 the lowest byte, 0x10, is red, then come 0x20 for green and 0x40 for blue, and the
// highest byte, 0x80, is alpha.
TEST(MyOpenGL, ClearUsesThePackedColourRedInTheLowByteAndWritesDepth) {
    testsupport::ensureGLContext();
    TMyOpenGL owner;
    owner.setViewport(256, 256);
    struct Case {
        uint32_t packed;
        uint8_t red, green, blue, alpha;
    } cases[] = {
        {0x00000000u, 0, 0, 0, 0},  // the frame's clear: transparent black
        {0x80402010u, 0x10, 0x20, 0x40, 0x80},
        {0xFF0000FFu, 0xFF, 0, 0, 0xFF},
    };
    for (const Case& c : cases) {
        // glClear leaves the depth buffer alone while the depth mask is off, so clear has to turn
        // the mask on before it clears.
        glDepthMask(GL_FALSE);  // a stage of the previous frame turned depth writes off
        glClearDepth(1.0);
        // 0xFF0000FF is negative as an int. Its alpha must still come out as 0xFF, so the sign
        // must not leak into the channel when the bytes are split.
        owner.clear(int(c.packed));
        std::vector<uint8_t> pixels = testsupport::readPixels(100, 100, 1, 1);
        EXPECT_NEAR(pixels[0], c.red, 1) << std::hex << c.packed;
        EXPECT_NEAR(pixels[1], c.green, 1) << std::hex << c.packed;
        EXPECT_NEAR(pixels[2], c.blue, 1) << std::hex << c.packed;
        EXPECT_NEAR(pixels[3], c.alpha, 1) << "alpha of " << std::hex << c.packed;
        GLboolean depthWrites = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
        EXPECT_TRUE(depthWrites);
        float depth = 0.0f;
        glReadPixels(100, 100, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        EXPECT_FLOAT_EQ(depth, 1.0f) << "depth buffer cleared";
    }
}

// Without a window the call does not throw: it leaves the reason in contextError, and contextReady
// stays false. Callers have to look at the flag.
TEST(MyOpenGL, CreateContextWithoutAWindowIsNotReady) {
    testsupport::ensureGLContext();
    TMyOpenGL owner;
    owner.createContext();
    EXPECT_FALSE(owner.contextReady);
    EXPECT_EQ(owner.renderingContext, nullptr);
    EXPECT_FALSE(owner.contextError.empty());
    // The base state is still set on whatever context is current.
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}
