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

// Each mode sets the baseline from whatever the last frame left, multisampling on in the
// normal mode and off in the plain one, and points the frame at its view parameters.
TEST(RenderContext, EachModeSetsTheBaselineFromAnyState) {
    testsupport::ensureGLContext();
    const struct {
        int mode;
        bool plain, multisample;
    } cases[] = {{0, false, true}, {1, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        ViewParameters parameters;
        dirtyEveryState(!c.multisample);
        TRenderContext context(c.mode, &parameters);
        expectBaseline(c.multisample);
        EXPECT_EQ(context.renderMode(), c.mode);
        EXPECT_EQ(context.isPlainMode(), c.plain);
        EXPECT_EQ(context.gl, glOwner());
        EXPECT_EQ(currentViewParameters, &parameters);
    }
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
