// Feedback-mode capture and the parsing of its buffer.
#include "tests/support/gl/gl_feedback.h"
#include <gtest/gtest.h>
#include <algorithm>

namespace testsupport {

std::vector<FeedbackPolygon> capturePolygons(const std::function<void()>& draw, size_t bufferFloats) {
    std::vector<GLfloat> buffer(bufferFloats);
    // The buffer must be set before feedback mode is entered; OpenGL rejects the switch without
    // one.
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    // Switching back to render mode yields the number of values written, or a negative number when
    // they did not fit.
    const GLint used = glRenderMode(GL_RENDER);
    std::vector<FeedbackPolygon> polygons;
    if (used < 0) {
        ADD_FAILURE() << "the feedback buffer of " << bufferFloats << " values overflowed";
        return polygons;
    }
    // Position, RGBA colour and four texture coordinates make 11 values, so a triangle takes 2 + 3
    // * 11 = 35 with its token and count.
    constexpr int vertexSize = 3 + 4 + 4;
    for (GLint i = 0; i < used;) {
        const GLint token = GLint(buffer[i++]);
        if (token == GL_PASS_THROUGH_TOKEN) {
            // Skips the one value that follows the marker.
            i += 1;
        } else if (token == GL_POLYGON_TOKEN) {
            const GLint count = GLint(buffer[i++]);
            FeedbackPolygon polygon(size_t(std::max(count, 0)));
            for (FeedbackVertex& vertex : polygon) {
                vertex.x = buffer[i];
                vertex.y = buffer[i + 1];
                vertex.z = buffer[i + 2];
                for (int k = 0; k < 4; ++k) {
                    vertex.colour[k] = buffer[i + 3 + k];
                    vertex.texture[k] = buffer[i + 7 + k];
                }
                i += vertexSize;
            }
            polygons.push_back(std::move(polygon));
        } else {
            // Other tokens start records laid out differently, so the walk cannot find the next
            // token and stops, keeping the polygons already read.
            ADD_FAILURE() << "expected polygon or pass-through tokens in the feedback buffer, got token 0x"
                          << std::hex << token << std::dec << " at value " << i - 1;
            break;
        }
    }
    return polygons;
}

}  // namespace testsupport
