// The geometry of an upright view: its axes from heading and elevation, the ray through a point
// of its image, and the view that shows a given direction of the panorama at a given point of the
// image, which is how a drag keeps the point it grabbed under the pointer.
//
// Frame: x right (east), y ahead at the start (north), z up. Heading runs from +y towards +x,
// elevation from the horizon up, both in radians. A point of the image is given on the plane one
// unit ahead of the eye: `across` to the right, `upward` up (for a vertical field of view f and
// a viewport h pixels high, a pixel is 2 tan(f / 2) / h of that plane).
#pragma once
#include "core/cadtypes.h"

struct TViewAngles {
    double heading = 0.0;
    // May pass beyond a pole (above pi / 2 or below -pi / 2) for a view that a drag followed over
    // the top: the camera then looks back the other way, upside down. viewLimitedAt brings it
    // back to an upright view.
    double elevation = 0.0;
};

TViewAngles viewAnglesOf(const TCADVec3& direction);
TCADVec3 viewForward(const TViewAngles& view);
// Horizontal, to the right of the picture.
TCADVec3 viewRight(const TViewAngles& view);
TCADVec3 viewUp(const TViewAngles& view);
// The direction (unit length) seen at (across, upward) of the image plane.
TCADVec3 rayThroughImage(const TViewAngles& view, double across, double upward);

// The view in which `seen` (any length but 0) lies at (across, upward) of the image plane. Of the
// two such views (or, when no view shows it there, the nearest one: the point of the image as
// close to the pole as it gets), the one whose elevation is nearer `near`'s; the heading is
// brought to within half a turn of `near`'s. The elevation may pass a pole.
TViewAngles viewShowing(const TCADVec3& seen, double across, double upward, const TViewAngles& near);

// `view` (from viewShowing for the same arguments) with its elevation limited to `steepest`
// radians. Where the limit cuts in, the heading is the one that turns the ray through (across,
// upward) to `seen`'s azimuth, the nearest the limited view can bring it; when `view` reached
// `seen` over the pole, the ray is turned to that azimuth on the far side of the pole, so that
// pulling the sky straight over the pole stops the view there facing the way it did instead of
// turning it round.
TViewAngles viewLimitedAt(const TViewAngles& view, const TCADVec3& seen, double across, double upward,
                          double steepest);
