// The unlit, untextured colour material.
#include "materials/materialflatcolor.h"
#include <GL/gl.h>

// Sets each switch explicitly, because a lit or blended material applied earlier leaves its state
// behind.
void TMaterialFlatColor::apply(int pass) {
    if (pass != 0) return;
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glPolygonMode(GL_FRONT, GL_FILL);
    glColor4d(color.x, color.y, color.z, color.w);
    glDepthMask(GL_TRUE);
}
