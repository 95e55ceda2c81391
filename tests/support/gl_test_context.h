// A real OpenGL context for unit tests: a hidden window on the test display with the
// viewer's pixel format. Made once per test program and kept current.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Makes (once) and returns after making current a hidden 256 x 256 GL window; fails the
// calling test with the reason when no display or context is available.
void ensureGLContext();

// Resizes the hidden window's drawable and the GL viewport.
void resizeGLContext(int width, int height);

// RGBA bytes of the back buffer's rectangle, rows bottom-up as OpenGL returns them.
std::vector<uint8_t> readPixels(int x, int y, int width, int height);

// A fresh private temporary directory, removed when the test program ends.
std::string makeTempDir();

}  // namespace testsupport
