// Projection and view matrix loading through GLU, for the camera.
#include "gl/viewmatrices.h"
#include <GL/gl.h>
#include <GL/glu.h>

// Each loader selects its matrix stack and resets it to identity first, because the GLU calls
// multiply onto the current matrix; the projection loader leaves GL_PROJECTION current.
void loadPerspectiveProjection(double fieldOfView, double aspect, double nearPlane, double farPlane) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fieldOfView, aspect, nearPlane, farPlane);
}

void loadLookAtView(const TCADVec3& eye, const TCADVec3& centre, const TCADVec3& up) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eye.x, eye.y, eye.z, centre.x, centre.y, centre.z, up.x, up.y, up.z);
}
