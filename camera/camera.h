// The viewpoint: eye, direction and up vector, smoothed field of view and direction,
// projection and view set-up, and the motion operations of the input tools.
#pragma once
#include <functional>
#include <optional>
#include "camera/viewrays.h"
#include "core/cadtypes.h"

// What a drag holds: the direction of the panorama grabbed at the press, and the view the drag
// follows to keep it under the pointer, which may pass a pole (the camera shows it limited).
struct TDragHold {
    TCADVec3 grabbed;
    TViewAngles followed;
    // Where the pointer was when `followed` was solved: a drag follows the pointer's path from
    // there, so the view it reaches does not depend on how the motion was split into events.
    double x = 0.0, y = 0.0;
};

class TCamera {
public:
    TCamera();
    void reset();
    // The view a panorama opens with: reset, then the viewpoint at the centre, turned to the
    // start view that `startView` gives (ahead, level, a vertical field of view of 90 degrees
    // without it). The smoothed direction and field of view glide there.
    void toStartView();
    // A panorama's own start view: heading in degrees clockwise from ahead, pitch in degrees up
    // and, when it gives one, the horizontal field of view in degrees, which toStartView turns
    // into the vertical one for the viewport's shape (verticalFovFor).
    struct StartView {
        double heading = 0;
        double pitch = 0;
        std::optional<double> horizontalFov;
    };
    // Where toStartView asks for the start view of the panorama shown; the scene root hands it
    // down from the document.
    std::function<StartView()> startView;
    // The vertical field of view that shows `horizontalFov` degrees across a viewport `aspect`
    // (width / height) wide, kept within the zoom's 25..120 degrees.
    static double verticalFovFor(double horizontalFov, double aspect);
    void setViewpoint(std::optional<TCADVec3> point = std::nullopt);
    void rotate(float a, float b);
    void turn(float a, float b);
    void zoom(float step);
    void pan(float a, float b);
    double fieldOfView(bool smoothed) const;
    // How much a held key or pad button turns: in proportion to the drawn field of view, 1 at
    // 90 degrees, so that the picture moves across the view at the same pace at every zoom.
    // 1 outside panorama mode.
    double turnScale() const;
    // The point (x, y) of the viewport (pixels from its top left corner) on the image plane one
    // unit ahead of the eye (camera/viewrays.h) at field of view `fovDegrees`.
    void imagePoint(double x, double y, double fovDegrees, double& across, double& upward) const;
    // Grabs the direction under the point (x, y) of the viewport: of the view drawn (what the
    // pointer was pressed on) or of the view the camera is turning to.
    TDragHold holdAt(double x, double y, bool drawn) const;
    // Turns the view so that the held direction lies under (x, y), at the field of view the
    // camera is zooming to, as far as the view's limit short of the poles allows.
    void dragTo(TDragHold& hold, double x, double y);
    void updateUp();
    void setViewportSize(int w, int h);
    void applyView();
    TCADVec3 eyePosition() const { return position; }

    // The steepest the view may look up or down, in degrees. At a pole the horizon gives no
    // "up" and the picture would turn over; half a degree short of it nobody sees the stop.
    static constexpr double steepestElevation = 89.5;
    // `wanted` (not normalized) with its elevation limited to steepestElevation, its azimuth
    // kept; when the step from `before` went over a pole (the two point to opposite sides
    // horizontally), `before`'s azimuth is kept instead, so the view stops at the pole upright.
    static TCADVec3 limitElevation(const TCADVec3& wanted, const TCADVec3& before);
    TCADVec3 upVector() const { return up; }

    bool freeLook;
    bool fovZoom;
    TCADVec3 position;
    TCADVec3 direction;
    TCADVec3 up;
    double distance;
    double fov;
    int width;
    int height;
    TCADVec3 viewDirection;
};
