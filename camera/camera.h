// The viewpoint: eye, direction and up vector, smoothed field of view and direction,
// projection and view set-up, and the motion operations of the input tools.
#pragma once
#include <optional>
#include "core/cadtypes.h"

class TCamera {
public:
    TCamera();
    void reset();
    void setViewpoint(std::optional<TCADVec3> point = std::nullopt);
    void rotate(float a, float b);
    void turn(float a, float b);
    void zoom(float step);
    void pan(float a, float b);
    double fieldOfView(bool smoothed) const;
    void updateUp();
    void setViewportSize(int w, int h);
    void applyView();
    TCADVec3 eyePosition() const { return position; }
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
