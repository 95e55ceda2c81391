// The arrow tool: mouse drags turn, pan or zoom the camera that the source set by
// setToolCameraSource names (the viewer hands down the scene root's); the wheel zooms.
#include "camera/toolarrow.h"
#include "camera/camera.h"

namespace {
ToolCameraSource cameraSource = nullptr;

TCamera* toolCamera() { return cameraSource ? cameraSource() : nullptr; }

const int ctrlKey = 2;
const int leftButton = 1, rightButton = 2, middleButton = 4;
}  // namespace

void setToolCameraSource(ToolCameraSource source) { cameraSource = source; }

void TToolArrow::drag(int x, int y, int dx, int dy, int modifiers, int buttons) {
    (void)x;
    (void)y;
    TCamera* camera = toolCamera();
    if (!camera) return;
    // Three independent tests: one call can both rotate and pan, and the window calls
    // once per held button, so two buttons apply their motions twice.
    if (modifiers == 0 && (buttons & leftButton)) {
        const double perPixel = camera->turnPerPixel();
        camera->rotate(float(-dx * perPixel), float(-dy * perPixel));
    }
    if (modifiers == ctrlKey || (buttons & rightButton)) camera->pan(float(-2 * dx), float(-2 * dy));
    if (buttons & middleButton) camera->zoom(float(-0.5 * dy));
}

void TToolArrow::wheel(int step) {
    TCamera* camera = toolCamera();
    if (!camera) return;
    camera->zoom(float(step * 0.1));
}
