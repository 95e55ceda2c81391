// The camera: eye, direction and up vector, the motion operations of the input tools and
// overlay buttons, and the projection and view matrices loaded once per frame.
// The field of view and the drawn direction are smoothed values bound by name.
#include "camera/camera.h"
#include <algorithm>
#include <cmath>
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

void TCamera::toStartView() {
    // The viewport stays as it is: reset would forget its shape until the next frame.
    const int viewportWidth = width, viewportHeight = height;
    double aspect = width > 0 && height > 0 ? double(width) / double(height) : 1.0;
    reset();
    setViewpoint();
    width = viewportWidth;
    height = viewportHeight;
    if (!startView) return;
    StartView view = startView();
    const double degree = 3.14159265358979323846 / 180.0;
    double horizontal = std::cos(view.pitch * degree);
    TCADVec3 wanted(std::sin(view.heading * degree) * horizontal, std::cos(view.heading * degree) * horizontal,
                    std::sin(view.pitch * degree));
    TCADVec3 level(std::sin(view.heading * degree), std::cos(view.heading * degree), 0.0);
    direction = limitElevation(wanted, level);
    normalize(direction);
    viewDirection = direction;
    updateUp();
    if (view.horizontalFov) fov = verticalFovFor(*view.horizontalFov, aspect);
}

double TCamera::verticalFovFor(double horizontalFov, double aspect) {
    const double degree = 3.14159265358979323846 / 180.0;
    double horizontal = std::max(1.0, std::min(179.0, horizontalFov)) * degree;
    double vertical = aspect > 0 ? 2.0 * std::atan(std::tan(horizontal / 2.0) / aspect) / degree : 90.0;
    return std::max(narrowestFov, std::min(widestFov, vertical));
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

double TCamera::turnScale() const {
    if (!fovZoom) return 1.0;
    return fieldOfView(true) / 90.0;
}

void TCamera::imagePoint(double x, double y, double fovDegrees, double& across, double& upward) const {
    const double degree = 3.14159265358979323846 / 180.0;
    const double half = std::tan(fovDegrees * degree / 2.0);
    across = (2.0 * x / width - 1.0) * half * width / height;
    upward = (1.0 - 2.0 * y / height) * half;
}

TDragHold TCamera::holdAt(double x, double y, bool drawn) const {
    TDragHold hold;
    if (width <= 0 || height <= 0) return hold;
    TCADVec3 seen = drawn ? limitElevation(viewDirection, direction) : direction;
    hold.followed = viewAnglesOf(seen);
    double across, upward;
    imagePoint(x, y, fieldOfView(drawn), across, upward);
    hold.grabbed = rayThroughImage(hold.followed, across, upward);
    hold.x = x;
    hold.y = y;
    return hold;
}

void TCamera::dragTo(TDragHold& hold, double x, double y) {
    if (width <= 0 || height <= 0 || length(hold.grabbed) == 0.0) return;
    const double degree = 3.14159265358979323846 / 180.0;
    const double fov = fieldOfView(false);
    double across, upward, fromAcross, fromUpward;
    imagePoint(x, y, fov, across, upward);
    imagePoint(hold.x, hold.y, fov, fromAcross, fromUpward);
    // Two views show the grabbed direction at a point (one of them over the pole), and
    // viewShowing takes the one nearest the last. Along the pointer's path that follows the hand;
    // across one long jump (a fast drag whose motion came as one event) it can pick the view
    // turned round. So the path is followed in steps of about half a degree.
    const double span = std::max(std::fabs(across - fromAcross), std::fabs(upward - fromUpward));
    const int steps = static_cast<int>(std::min(4096.0, std::ceil(span / 0.01)));
    for (int step = 1; step < steps; ++step) {
        const double part = static_cast<double>(step) / steps;
        hold.followed = viewShowing(hold.grabbed, fromAcross + part * (across - fromAcross),
                                    fromUpward + part * (upward - fromUpward), hold.followed);
    }
    hold.followed = viewShowing(hold.grabbed, across, upward, hold.followed);
    hold.x = x;
    hold.y = y;
    TViewAngles shown = viewLimitedAt(hold.followed, hold.grabbed, across, upward, steepestElevation * degree);
    direction = viewForward(shown);
    viewDirection = direction;
    updateUp();
}

namespace {
// The up vector that keeps the horizon level for a view along `direction`: rebuilt from world
// Z every time, so the picture stays upright.
TCADVec3 uprightUp(const TCADVec3& direction) {
    TCADVec3 right = cross(direction, TCADVec3(0.0, 0.0, 1.0));
    // Looking straight up or down: any horizontal up will do. The view's limit keeps the
    // camera's own directions away from here.
    if (length(right) < 0.001) return TCADVec3(0.0, 1.0, 0.0);
    TCADVec3 up = cross(right, direction);
    normalize(up);
    return up;
}
}  // namespace

void TCamera::updateUp() { up = uprightUp(viewDirection); }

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

TCADVec3 TCamera::limitElevation(const TCADVec3& wanted, const TCADVec3& before) {
    const double degree = 3.14159265358979323846 / 180.0;
    double size = length(wanted);
    if (size == 0.0) return before;
    TCADVec3 horizontal(wanted.x, wanted.y, 0.0);
    bool overAPole = horizontal.x * before.x + horizontal.y * before.y < 0.0;
    double elevation = std::asin(std::max(-1.0, std::min(1.0, wanted.z / size)));
    double steepest = steepestElevation * degree;
    if (!overAPole && std::fabs(elevation) <= steepest) return wanted;
    // Within a hair of the pole the horizontal part says nothing of where the view faces.
    const double noDirection = 1e-9;
    if (overAPole || length(horizontal) < noDirection) horizontal = TCADVec3(before.x, before.y, 0.0);
    // Straight up or down from the start: face the panorama's start view.
    if (length(horizontal) < noDirection) horizontal = TCADVec3(0.0, 1.0, 0.0);
    horizontal = scaled(1.0 / length(horizontal), horizontal);
    double limited = elevation < 0.0 ? -steepest : steepest;
    return TCADVec3(horizontal.x * std::cos(limited) * size, horizontal.y * std::cos(limited) * size,
                    std::sin(limited) * size);
}

void TCamera::turn(float a, float b) {
    TCADVec3 centre = sum(position, scaled(distance, direction));
    // Up and right of the direction turned, not of the drawn one that lags behind it: near a
    // pole the difference would swing the view round the pole while a button is held.
    TCADVec3 turnedUp = uprightUp(direction);
    TCADVec3 right = cross(direction, turnedUp);
    centre = sum(centre, scaled(0.01, scaled(a, right)));
    centre = difference(centre, scaled(0.01, scaled(b, turnedUp)));
    direction = limitElevation(difference(centre, position), direction);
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
    // The smoothed direction glides in a straight line between its targets, which may pass
    // nearer a pole than either of them: what is drawn keeps the same limit.
    TCADVec3 drawn = limitElevation(viewDirection, direction);
    up = uprightUp(drawn);
    loadLookAtView(position, sum(position, scaled(10.0, drawn)), upVector());
}
