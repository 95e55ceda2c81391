// The context the GL tests draw on: the viewer's pixel format, a drawing buffer that takes a
// new size, and pixels read back from it. Without a display it must be the headless one.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <vector>
#include "tests/support/platform/gl_test_context.h"

namespace {

GLint getInteger(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

TEST(GLTestContext, HeadlessWithoutADisplayInTheViewersPixelFormat) {
    testsupport::ensureGLContext();
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        EXPECT_TRUE(testsupport::usesHeadlessContext()) << "without a display only the headless context can draw";
    }
    // platform::PixelFormat: RGBA 8-8-8-8, depth 16 (or more), no stencil.
    EXPECT_EQ(getInteger(GL_RED_BITS), 8);
    EXPECT_EQ(getInteger(GL_GREEN_BITS), 8);
    EXPECT_EQ(getInteger(GL_BLUE_BITS), 8);
    EXPECT_EQ(getInteger(GL_ALPHA_BITS), 8);
    EXPECT_GE(getInteger(GL_DEPTH_BITS), 16);
    EXPECT_EQ(getInteger(GL_STENCIL_BITS), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(GLTestContext, ResizingSetsTheViewportAndPixelsReadBackFromTheWholeBuffer) {
    testsupport::ensureGLContext();
    struct Size {
        int width, height;
    };
    for (Size size : {Size{300, 120}, Size{64, 400}, Size{256, 256}}) {
        testsupport::resizeGLContext(size.width, size.height);
        GLint viewport[4] = {-1, -1, -1, -1};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{0, 0, size.width, size.height}))
            << "viewport after resizing to " << size.width << " x " << size.height;
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(size.width - 1, size.height - 1, 1, 1);  // the far corner only
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        std::vector<uint8_t> corners = testsupport::readPixels(size.width - 2, size.height - 1, 2, 1);
        EXPECT_EQ(corners, (std::vector<uint8_t>{0, 0, 255, 255, 255, 0, 0, 255}))
            << "the last two pixels of the top row at " << size.width << " x " << size.height;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

}  // namespace
