// What a piece of drawing code sends to OpenGL, captured with feedback mode on the real
// context: the polygons after transformation, clipping and culling, in the order drawn.
#pragma once
#include <GL/gl.h>
#include <cstddef>
#include <functional>
#include <vector>

namespace testsupport {

// One vertex as feedback mode GL_3D_COLOR_TEXTURE reports it.
struct FeedbackVertex {
    GLfloat x, y, z;        // window coordinates (z in the depth range)
    GLfloat colour[4];      // RGBA
    GLfloat texture[4];     // s, t, r, q
};

using FeedbackPolygon = std::vector<FeedbackVertex>;

// Runs `draw` in feedback mode and returns the polygons it drew (triangles and quads as OpenGL
// emits them; polygons that are clipped or culled away do not appear). Pass-through markers are
// skipped. Points, lines, bitmaps and pixel rectangles fail the calling test, as does drawing
// more than `bufferFloats` values fit.
std::vector<FeedbackPolygon> capturePolygons(const std::function<void()>& draw, size_t bufferFloats = size_t(1) << 20);

}  // namespace testsupport
