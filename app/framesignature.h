// The frame signature: everything one frame draws, packed as bytes, so that the frame routine
// can tell whether a new frame would look exactly like the one on screen.
#pragma once
#include <string>

// The camera as the projection and view use it, the project's brightness and face textures,
// each visible overlay element's rectangle, icon and caption, the hovered element, the texture
// generation of the material manager, the drawing size and the automatic rotation flag.
// Two equal signatures mean two identical frames.
std::string frameSignature();
