// The per-frame render context: every frame starts from this baseline state, so that the
// stages of a frame may change states without restoring them.
#include "gl/rendercontext.h"
#include <GL/gl.h>
#include "gl/glextensions.h"
#include "gl/myopengl.h"
#include "gl/viewparameters.h"

TRenderContext::TRenderContext(int renderMode, ViewParameters* parameters) : mode(renderMode), gl(glOwner()) {
    currentViewParameters = parameters;
    glShadeModel(GL_SMOOTH);
    glPolygonMode(GL_FRONT, GL_FILL);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_DITHER);
    glDepthMask(GL_TRUE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    // The plain mode (1) draws without multisampling; the normal mode smooths edges with it.
    if (mode == 1) {
        glDisable(GL_MULTISAMPLE);
    } else {
        glEnable(GL_MULTISAMPLE);
    }
}
