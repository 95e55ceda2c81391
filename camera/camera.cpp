// The camera: eye, direction and up vector, the motion operations of the input tools and
// overlay buttons, and the projection and view matrices loaded once per frame.
// The field of view and the drawn direction are smoothed values bound by name.
#include "camera/camera.h"
#include "core/valueinertia.h"
#include "gl/viewmatrices.h"

namespace {
const double smoothing = 0.15;
const double nearPlane = 0.1;
const double farPlane = 500.0;
// The eye never dollies further out than 85% of the far plane.
const double farthestDistance = 425.0;
const double narrowestFov = 25.0;
const double widestFov = 120.0;
}  // namespace

TCamera::TCamera()
    : freeLook(false), fovZoom(false), distance(0.0), fov(0.0), width(0), height(0) {
    // The fields are zero before they are bound, so every smoothed value starts at 0.
    TValueInertia::registerValue("cam_fov", smoothing, 0.0, 0.0, &fov);
    TValueInertia::registerValue("cam_x", smoothing, 0.0, 0.0, &viewDirection.x);
    TValueInertia::registerValue("cam_y", smoothing, 0.0, 0.0, &viewDirection.y);
    TValueInertia::registerValue("cam_z", smoothing, 0.0, 0.0, &viewDirection.z);
    reset();
}

void TCamera::reset() {
    position = TCADVec3(0.0, -5.0, 0.0);
    direction = negated(position);
    normalize(direction);
    distance = length(position);
    // The drawn direction is set before the up vector is derived from it; the other
    // order would leave a fresh camera with up parallel to its direction, and the
    // first turn or pan without a sideways axis.
    viewDirection = direction;
    updateUp();
    fov = 45.0;
    width = height = 100;
}

void TCamera::setViewpoint(std::optional<TCADVec3> point) {
    fovZoom = true;
    freeLook = true;
    position = point.value_or(TCADVec3(0.0, 0.0, 0.0));
    fov = 90.0;
}

double TCamera::fieldOfView(bool smoothed) const {
    TValueInertia* value = nullptr;
    if (TValueInertia::findValue("cam_fov", value)) return smoothed ? value->value : value->target;
    return fov;
}

void TCamera::updateUp() {
    TCADVec3 right = cross(viewDirection, TCADVec3(0.0, 0.0, 1.0));
    if (length(right) < 0.001) {
        // Looking straight up or down: any horizontal up will do.
        up = TCADVec3(0.0, 1.0, 0.0);
        return;
    }
    // Rebuilt from world Z every time, so the horizon stays level and the picture upright.
    up = cross(right, viewDirection);
    normalize(up);
}

void TCamera::rotate(float a, float b) {
    if (freeLook) {
        turn(a, b);
        return;
    }
    // Orbit the eye around the point looked at.
    TCADVec3 centre = sum(position, scaled(distance, direction));
    TCADVec3 right = cross(direction, up);
    double horizontal = length(TCADVec3(direction.x, direction.y, 0.0));
    TCADVec3 eye = sum(position, scaled(a * horizontal * distance * 0.004, right));
    eye = difference(eye, scaled(b * distance * 0.004, up));
    direction = difference(centre, eye);
    normalize(direction);
    if (cross(right, direction).z < 0.0) {
        // The eye would pass over the top or the bottom: keep the old direction.
        direction = difference(centre, position);
        normalize(direction);
    }
    position = difference(centre, scaled(distance, direction));
    updateUp();
}

void TCamera::turn(float a, float b) {
    TCADVec3 centre = sum(position, scaled(distance, direction));
    TCADVec3 right = cross(direction, up);
    centre = sum(centre, scaled(0.01, scaled(a, right)));
    centre = difference(centre, scaled(0.01, scaled(b, up)));
    direction = difference(centre, position);
    normalize(direction);
    viewDirection = direction;
    updateUp();
}

void TCamera::zoom(float step) {
    if (fovZoom) {
        // Build on the target, so steps between two frames add up while the drawn angle lags.
        double current = fieldOfView(false);
        double change = float(-current * step * 0.03);
        fov = current + change;
        if (fov > widestFov)
            fov = widestFov;
        else if (fov < narrowestFov)
            fov = narrowestFov;
        return;
    }
    double shift = float(distance * step * 0.02);
    bool stopsShort = false;
    if (shift > 0.0 && shift >= distance) {
        shift = distance - nearPlane;
        stopsShort = true;
    }
    if ((step < 0 && distance < farthestDistance) || (step > 0 && distance > nearPlane)) {
        position = sum(position, scaled(shift, direction));
        // distance - (distance - 0.1) need not give 0.1 in floating point; the stop is exact.
        distance = stopsShort ? nearPlane : distance - shift;
    }
    if (distance > farthestDistance) {
        position = scaled(-farthestDistance, direction);
        distance = farthestDistance;
    }
}

void TCamera::pan(float a, float b) {
    if (freeLook) return;  // the eye stays at the centre of the panorama
    TCADVec3 right = cross(direction, up);
    position = sum(position, scaled(a * 0.015 * distance * 0.1, right));
    position = difference(position, scaled(b * 0.015 * distance * 0.1, up));
}

void TCamera::setViewportSize(int w, int h) {
    width = w;
    height = h;
}

void TCamera::applyView() {
    // An empty viewport (a window minimised or shrunk to nothing) has no aspect ratio;
    // the previous projection is kept rather than loading a non-finite one.
    if (width > 0 && height > 0)
        loadPerspectiveProjection(fieldOfView(true), double(width) / double(height), nearPlane, farPlane);
    updateUp();
    loadLookAtView(position, sum(position, scaled(10.0, viewDirection)), upVector());
}
