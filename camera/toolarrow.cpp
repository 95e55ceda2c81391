// The arrow tool: mouse drags turn, pan or zoom the camera its source names (the viewer hands
// down the scene root's); the wheel zooms. In panorama mode a left drag keeps the direction it
// grabbed under the pointer, solved from the two rays (camera/viewrays.h), not from pixel counts.
#include "camera/toolarrow.h"
#include <utility>

namespace {
const int ctrlKey = 2;
const int leftButton = 1, rightButton = 2, middleButton = 4;

bool sameDirection(const TCADVec3& a, const TCADVec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
}  // namespace

TToolArrow::TToolArrow(CameraSource camera) : cameraSource(std::move(camera)) {}

void TToolArrow::leftDown(int x, int y) {
    holding = false;
    TCamera* camera = cameraSource ? cameraSource() : nullptr;
    if (!camera || !camera->freeLook) return;
    hold = camera->holdAt(x, y, true);
    heldCamera = camera;
    directionGiven = camera->direction;
    holding = true;
}

void TToolArrow::drag(int x, int y, int dx, int dy, int modifiers, int buttons) {
    TCamera* camera = cameraSource ? cameraSource() : nullptr;
    if (!camera) return;
    // Three independent tests: one call can both rotate and pan, and the window calls
    // once per held button, so two buttons apply their motions twice (a turn to keep the
    // grabbed direction under the pointer comes out the same the second time).
    const bool turning = modifiers == 0 && (buttons & leftButton);
    if (turning && camera->freeLook) {
        if (!holding || heldCamera != camera || !sameDirection(camera->direction, directionGiven)) {
            hold = camera->holdAt(x - dx, y - dy, false);
            heldCamera = camera;
            holding = true;
        }
        camera->dragTo(hold, x, y);
        directionGiven = camera->direction;
    } else if (turning) {
        camera->rotate(float(-dx), float(-dy));
    } else {
        // A modifier or another button alone: the next turning move grabs where the pointer is.
        holding = false;
    }
    if (modifiers == ctrlKey || (buttons & rightButton)) camera->pan(float(-2 * dx), float(-2 * dy));
    // The zoom changes the field of view by a share of itself, 1.5 % a pixel: the same scale as
    // the keys' turns, which follow the field of view too.
    if (buttons & middleButton) camera->zoom(float(-0.5 * dy));
}

void TToolArrow::wheel(int step) {
    TCamera* camera = cameraSource ? cameraSource() : nullptr;
    if (!camera) return;
    camera->zoom(float(step * 0.1));
}
