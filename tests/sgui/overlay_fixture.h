// Helpers shared by the overlay tests: a fresh manager on a real GL context, textures of
// known pixels, frame stepping by hand, and the capture of drawn polygons through GL feedback.
#pragma once
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include "gl/myopengl.h"
#include "gl/viewparameters.h"
#include "sgui/sgui.h"
#include "sgui/sgui_button.h"
#include "tests/support/gl/gl_feedback.h"
#include "tests/support/platform/gl_test_context.h"

namespace overlaytest {

// Puts the overlay-wide state back to what a fresh process has (the viewer's own flags, which
// the overlay does not know, are the viewer's tests' to reset).
inline void resetOverlayState() {
    destroyGuiManager();
    TSimpleGUIElement::backgroundName.clear();
    TSimpleGUIElement::litBackgroundName.clear();
    TSimpleGUIElement::backgroundTexture = -1;
    TSimpleGUIElement::litBackgroundTexture = -1;
    TSimpleGUIElement::captionMaterial.reset();
    TSimpleGUIElement::scale = 1;
}

// The GL viewport, the GL owner's surface and the view parameters all of one size.
inline void useSurface(int width, int height) {
    testsupport::resizeGLContext(width, height);
    glOwner()->setViewport(width, height);
    viewParameters()->pixelWidth = width;
    viewParameters()->pixelHeight = height;
    currentViewParameters = viewParameters();
}

// One overlay frame at `tick` milliseconds: the clock as the frame routine leaves it, then the tick.
inline void frameAt(uint32_t tick) {
    glOwner()->tickPrevious = glOwner()->tickNow;
    glOwner()->tickNow = tick;
    guiManager()->tick();
}

// A texture of width x height RGBA pixels (rows bottom-up), nearest filtering.
inline int makeTexture(int width, int height, const std::vector<uint32_t>& rgbaPixels) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::vector<uint8_t> bytes;
    for (uint32_t pixel : rgbaPixels) {
        bytes.push_back(uint8_t(pixel >> 24));
        bytes.push_back(uint8_t(pixel >> 16));
        bytes.push_back(uint8_t(pixel >> 8));
        bytes.push_back(uint8_t(pixel));
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return int(name);
}

// A 16 x 16 nine-patch whose outer 4 texels are `border` and whose middle is `middle`.
inline int makeNinePatch(uint32_t border, uint32_t middle) {
    std::vector<uint32_t> pixels;
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 16; ++column)
            pixels.push_back(row < 4 || row >= 12 || column < 4 || column >= 12 ? border : middle);
    return makeTexture(16, 16, pixels);
}

// RGBA of one pixel of the back buffer, packed 0xRRGGBBAA.
inline uint32_t pixelAt(int x, int y) {
    std::vector<uint8_t> bytes = testsupport::readPixels(x, y, 1, 1);
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

// Colour without alpha, for comparing against the cleared or blended back buffer.
inline uint32_t rgbAt(int x, int y) { return pixelAt(x, y) & 0xFFFFFF00u; }

using testsupport::capturePolygons;
using testsupport::FeedbackVertex;

}  // namespace overlaytest
