// A list of quadrilateral faces drawn with the plain white texture, both sides.
#include "scene/tgr3dgeometry.h"
#include "materials/materialmanager.h"
#include "scene/gldrawer.h"

void Tgr3dGeometry::render(TRenderContext* context) {
    (void)context;
    if (faces.empty()) return;
    drawFaces(faces, materialManager().texturedMaterial("white.jpg"), true, false, false);
}
