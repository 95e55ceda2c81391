// The state of the bound 2D texture and of the context as the material and document tests read
// it back from OpenGL: the level-0 image and single parameters.
#pragma once
#include <GL/gl.h>
#include <cstddef>
#include <vector>

namespace testimages {

// The level-0 image of the bound 2D texture, rows as OpenGL stores them (first row first).
inline std::vector<unsigned char> boundTextureImage(GLenum format, int* width = nullptr, int* height = nullptr) {
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    if (width) *width = w;
    if (height) *height = h;
    size_t depth = format == GL_RGBA ? 4 : 3;
    std::vector<unsigned char> pixels(size_t(w) * size_t(h) * depth);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

inline GLint texParameter(GLenum name) {
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

inline GLint levelParameter(int level, GLenum name) {
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &value);
    return value;
}

inline GLint integerState(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

}  // namespace testimages
