// One view of the panorama the scene root holds, drawn into the framebuffer bound on the current
// context: the camera turns to the asked direction and the scene root draws; the pixels come
// back top row first. Used by `skl render` and by the tests that look at what the viewer draws.
#pragma once
#include "core/cadtypes.h"
#include "images/decodedimage.h"

struct ViewRequest {
    double yaw = 0;    // degrees; 0 is the viewer's start view, positive turns right
    double pitch = 0;  // degrees; positive looks up, -90..90
    double fov = 90;   // vertical field of view in degrees, as in the viewer
    int width = 1280;
    int height = 720;
    // Draw the panorama's own start view (the document's: a 360° picture's from its metadata
    // or its centre) instead of yaw, pitch and fov.
    bool atStartView = false;
};

// The unit view direction for `yaw` and `pitch` in degrees, in the world frame (Z up, +Y ahead).
TCADVec3 viewDirectionFor(double yaw, double pitch);

// Draws the view of the panorama that the scene root holds into the framebuffer bound on the
// current context, which must be of the request's size, and returns its pixels, top row
// first, with the faces' mip chains made first if they are still awaited (as the viewer's
// final picture has them). For measurements that draw several views of one loaded panorama. Throws
// std::runtime_error when OpenGL reports an error.
TDecodedImage drawPanoramaView(const ViewRequest& request);

// The pixels a degree a 360° picture must hold for a view `height` pixels high with a vertical
// field of view of `fov` degrees to be drawn as from the whole picture: twice the view's own at
// its middle, as the textures are read one mip level finer than their pixels' footprint.
double pixelsPerDegreeNeeded(int height, double fov);
