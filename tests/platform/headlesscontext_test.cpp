// A headless context made and dropped while another is current (a tool's command drawing inside a
// test program) leaves that one current and alive.
#include "platform/headlesscontext.h"
#include <EGL/egl.h>
#include <GL/gl.h>
#include <gtest/gtest.h>
#include "tests/support/platform/gl_test_context.h"

TEST(HeadlessContext, DroppingOneGivesBackTheContextCurrentBefore) {
    testsupport::ensureGLContext();
    ASSERT_TRUE(testsupport::usesHeadlessContext()) << "expected the headless test context";
    const EGLContext before = eglGetCurrentContext();
    ASSERT_NE(before, EGL_NO_CONTEXT);
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    for (int round = 0; round < 2; ++round) {
        platform::HeadlessContext other;
        EXPECT_NE(eglGetCurrentContext(), before) << "expected the new context current while it lives";
    }
    EXPECT_EQ(eglGetCurrentContext(), before) << "expected the context current before to be current again";
    // Still alive: its state is as it was left, and it draws.
    GLfloat clear[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[1], 0.5f) << "expected the clear colour set before, got green " << clear[1];
    testsupport::resizeGLContext(8, 8);
    glClear(GL_COLOR_BUFFER_BIT);
    const std::vector<uint8_t> pixels = testsupport::readPixels(0, 0, 1, 1);
    EXPECT_EQ(int(pixels[2]), 191) << "expected the clear colour drawn, got blue " << int(pixels[2]);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
