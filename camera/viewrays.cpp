// The geometry of an upright view and the solution of a drag: the view that shows a grabbed
// direction at the pointer (see camera/viewrays.h).
#include "camera/viewrays.h"
#include <cmath>
#include <initializer_list>
#include <limits>

namespace {
const double pi = 3.14159265358979323846;

// `angle` plus whole turns, to within half a turn of `near`.
double closestTurn(double angle, double near) {
    return angle + 2.0 * pi * std::round((near - angle) / (2.0 * pi));
}

// The azimuth of `v`, or `otherwise` when it points straight up or down.
double azimuthOr(const TCADVec3& v, double otherwise) {
    const double noDirection = 1e-12 * length(v);
    if (std::hypot(v.x, v.y) <= noDirection) return otherwise;
    return std::atan2(v.x, v.y);
}
}  // namespace

TViewAngles viewAnglesOf(const TCADVec3& direction) {
    double size = length(direction);
    TViewAngles view;
    if (size == 0.0) return view;
    view.heading = azimuthOr(direction, 0.0);
    view.elevation = std::asin(std::max(-1.0, std::min(1.0, direction.z / size)));
    return view;
}

TCADVec3 viewForward(const TViewAngles& view) {
    return TCADVec3(std::sin(view.heading) * std::cos(view.elevation), std::cos(view.heading) * std::cos(view.elevation),
                    std::sin(view.elevation));
}

TCADVec3 viewRight(const TViewAngles& view) { return TCADVec3(std::cos(view.heading), -std::sin(view.heading), 0.0); }

TCADVec3 viewUp(const TViewAngles& view) {
    return TCADVec3(-std::sin(view.heading) * std::sin(view.elevation), -std::cos(view.heading) * std::sin(view.elevation),
                    std::cos(view.elevation));
}

TCADVec3 rayThroughImage(const TViewAngles& view, double across, double upward) {
    TCADVec3 ray = viewForward(view) + across * viewRight(view) + upward * viewUp(view);
    return scaled(1.0 / length(ray), ray);
}

// The ray through (across, upward) is across * right + (forward + upward * up): the second part
// lies in the vertical plane of the heading, at the angle e = elevation + atan(upward) above the
// horizon, with length q = sqrt(1 + upward^2). Its height, q sin(e) over the ray's length n, must
// be seen's: sin(e) = seen.z n / q, which gives e (twice in a turn) and so the elevation. Its
// horizontal part is across * right + q cos(e) * (the heading's horizontal unit vector), whose
// azimuth is heading + atan2(across, q cos(e)): that gives the heading.
TViewAngles viewShowing(const TCADVec3& seen, double across, double upward, const TViewAngles& near) {
    const TCADVec3 unit = scaled(1.0 / length(seen), seen);
    const double q = std::sqrt(1.0 + upward * upward);
    const double n = std::sqrt(1.0 + across * across + upward * upward);
    const double tilt = std::atan(upward);
    // Beyond 1 no view shows `seen` there: the ray is then as near the pole as it comes.
    const double sine = std::max(-1.0, std::min(1.0, unit.z * n / q));
    const double first = std::asin(sine);
    // The same point of the image reaches that height again on the far side of the pole, at
    // pi - first. Of the two views the one nearest `near` is taken, measured by how far the
    // view's forward and up directions move: near the pole the two views look almost the same
    // way, one of them upside down, so their elevations alone cannot tell them apart.
    const TCADVec3 nearForward = viewForward(near), nearUp = viewUp(near);
    TViewAngles view;
    double nearest = std::numeric_limits<double>::infinity();
    for (double height : {first, pi - first}) {
        TViewAngles candidate;
        candidate.elevation = closestTurn(height - tilt, near.elevation);
        candidate.heading =
            closestTurn(azimuthOr(unit, near.heading) - std::atan2(across, q * std::cos(height)), near.heading);
        const TCADVec3 forwardMove = viewForward(candidate) - nearForward, upMove = viewUp(candidate) - nearUp;
        const double distance = dot(forwardMove, forwardMove) + dot(upMove, upMove);
        if (distance < nearest) {
            view = candidate;
            nearest = distance;
        }
    }
    // With `seen` straight up or down its azimuth says nothing: the heading stays.
    if (std::hypot(unit.x, unit.y) <= 1e-12) view.heading = near.heading;
    return view;
}

TViewAngles viewLimitedAt(const TViewAngles& view, const TCADVec3& seen, double across, double upward,
                          double steepest) {
    if (std::fabs(view.elevation) <= steepest) return view;
    TViewAngles limited = view;
    limited.elevation = view.elevation > 0.0 ? steepest : -steepest;
    // The ray's vertical part at the view's own elevation: past the pole (cos < 0) when the view
    // reached `seen` over the top.
    const bool overThePole = std::cos(view.elevation + std::atan(upward)) < 0.0;
    // At the limit the heading turns the ray through the point to seen's azimuth: the nearest the
    // limited view can bring it. `along` is the ray's horizontal part along the heading.
    double along = std::cos(limited.elevation) - upward * std::sin(limited.elevation);
    // Over the pole the ray is kept on the far side (the point seen past the pole, behind the
    // view's heading) even where the limited view's own ray is not: the heading then changes
    // smoothly, and pulling the sky straight over the pole keeps it, instead of turning the view
    // round as the best fit on this side would.
    if (overThePole) along = -std::fabs(along);
    limited.heading = closestTurn(azimuthOr(seen, view.heading) - std::atan2(across, along), view.heading);
    return limited;
}
