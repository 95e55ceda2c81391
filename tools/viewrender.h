// One view of a panorama drawn offscreen by the viewer's own scene: the project loads the file,
// the camera turns to the asked direction, the scene root draws into a framebuffer object of a
// headless OpenGL context.
#pragma once
#include <string>
#include "document/viewdrawing.h"

// Draws the view of the panorama file `path` (a ".skl" file or a 360° picture) and returns its pixels, top row first. Throws
// std::runtime_error when no headless context can be made, the framebuffer cannot be that large,
// or the viewer cannot load the file.
TDecodedImage renderPanoramaView(const std::string& path, const ViewRequest& request);
