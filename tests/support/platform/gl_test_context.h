// A real OpenGL context for unit tests, in the viewer's pixel format, made once per test
// program and kept current. Tests that need only OpenGL draw on a headless context (Mesa's
// surfaceless EGL platform) into a framebuffer object, so they need no display; test programs
// that also make windows link tests/support/platform/desktop/window_gl_context.cpp and draw on
// a hidden window of the test display instead, since a thread can have a current context of
// only one window-system interface.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "tests/support/core/temp_dir.h"

namespace testsupport {

// Makes (once) and keeps current a headless 256 x 256 context drawing into a framebuffer object.
// Where no headless context can be made it falls back to the hidden window's context when the
// test program links one (see WindowContext). Fails the calling test with the reasons when
// neither can be made.
void ensureGLContext();

// Whether the context of ensureGLContext is the headless one (false before it is made).
bool usesHeadlessContext();

// Gives the drawing buffer (the framebuffer object or the hidden window's drawable) a new size
// and sets the GL viewport to all of it. Makes the context of ensureGLContext when none is made.
void resizeGLContext(int width, int height);

// RGBA bytes of a rectangle of the buffer drawn into (the framebuffer object when one is bound,
// else the back buffer), rows bottom-up as OpenGL returns them.
std::vector<uint8_t> readPixels(int x, int y, int width, int height);

// The hidden window's context, handed in by the desktop half of the support
// (window_gl_context.cpp) when a test program links it: this half knows no windows.
struct WindowContext {
    std::function<bool()> made;                 // whether it is made and current
    std::function<void()> make;                 // makes it (failing the test when it cannot)
    std::function<void(int, int)> resize;       // gives its drawable a new size
};
void setWindowContext(WindowContext context);

}  // namespace testsupport
