// The baseline render state that every frame starts from, against a real OpenGL context.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include "gl/glextensions.h"
#include "gl/myopengl.h"
#include "gl/rendercontext.h"
#include "gl/viewparameters.h"
#include "tests/support/platform/gl_test_context.h"

namespace {

// Leaves every state of the baseline at a value other than the baseline's.
void dirtyEveryState(bool multisample) {
    glShadeModel(GL_FLAT);
    glPolygonMode(GL_FRONT, GL_LINE);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glEnable(GL_BLEND);
    glEnable(GL_ALPHA_TEST);
    glEnable(GL_DITHER);
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    if (multisample) glEnable(GL_MULTISAMPLE);
    else glDisable(GL_MULTISAMPLE);
}

GLint getInteger(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

void expectBaseline(bool multisample) {
    EXPECT_EQ(getInteger(GL_SHADE_MODEL), GL_SMOOTH);
    GLint polygonModes[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, polygonModes);
    EXPECT_EQ(polygonModes[0], GL_FILL) << "front polygon mode";
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(getInteger(GL_DEPTH_FUNC), GL_LESS);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_FALSE(glIsEnabled(GL_DITHER));
    EXPECT_EQ(getInteger(GL_DEPTH_WRITEMASK), GL_TRUE);
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    EXPECT_EQ(bool(glIsEnabled(GL_MULTISAMPLE)), multisample) << "multisampling";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace

TEST(RenderContext, NormalModeSetsTheBaselineWithMultisampling) {
    testsupport::ensureGLContext();
    ViewParameters parameters;
    dirtyEveryState(false);
    TRenderContext context(0, &parameters);
    expectBaseline(true);
    EXPECT_EQ(context.renderMode(), 0);
    EXPECT_FALSE(context.isPlainMode());
    EXPECT_EQ(context.gl, glOwner());
    EXPECT_EQ(currentViewParameters, &parameters);
}

TEST(RenderContext, PlainModeSetsTheBaselineWithoutMultisampling) {
    testsupport::ensureGLContext();
    ViewParameters parameters;
    dirtyEveryState(true);
    TRenderContext context(1, &parameters);
    expectBaseline(false);
    EXPECT_EQ(context.renderMode(), 1);
    EXPECT_TRUE(context.isPlainMode());
    EXPECT_EQ(currentViewParameters, &parameters);
}

TEST(RenderContext, EachFrameStartsFromTheBaselineAndThePointerOutlivesTheFrame) {
    testsupport::ensureGLContext();
    ViewParameters first, second;
    {
        TRenderContext frame(0, &first);
        dirtyEveryState(false);  // what the stages of a frame leave behind
    }
    EXPECT_EQ(currentViewParameters, &first) << "the pointer keeps its value after the frame";
    TRenderContext next(0, &second);
    expectBaseline(true);
    EXPECT_EQ(currentViewParameters, &second);
}

TEST(ViewParameters, OneObjectStartingAt1000By1000) {
    ViewParameters* parameters = viewParameters();
    ASSERT_NE(parameters, nullptr);
    EXPECT_EQ(parameters, viewParameters());
    ViewParameters fresh;
    EXPECT_EQ(fresh.pixelWidth, 1000);
    EXPECT_EQ(fresh.pixelHeight, 1000);
}
