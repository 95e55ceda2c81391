// Owns the hidden test window and its context, and hands them to the headless half of the
// support (gl_test_context.cpp) as its fallback when the program starts.
#include "tests/support/platform/desktop/window_gl_context.h"
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include "platform/desktop/glwindow.h"
#include "platform/drawingsurface.h"

namespace testsupport {
namespace {

constexpr int startSize = 256;

std::unique_ptr<platform::GLWindow> window;
void* windowContext = nullptr;

// Hands the window's context to gl_test_context.cpp before any test runs.
const bool registered = [] {
    setWindowContext({[] { return windowContext != nullptr; }, [] { ensureWindowGLContext(); },
                      [](int width, int height) { window->setClientSize(width, height); }});
    return true;
}();

}  // namespace

void ensureWindowGLContext() {
    ASSERT_FALSE(usesHeadlessContext()) << "this test program draws on the headless context already; a "
                                           "window's context cannot be current on the same thread";
    if (windowContext) return;
    try {
        window = std::make_unique<platform::GLWindow>("skylumen tests", startSize, startSize, true);
    } catch (const std::exception& error) {
        FAIL() << "no test display: " << error.what() << " (run the tests through scripts/test.sh)";
    }
    windowContext = window->createContext(platform::PixelFormat());
    ASSERT_NE(windowContext, nullptr) << "no OpenGL context: " << window->lastError();
    glViewport(0, 0, startSize, startSize);
}

}  // namespace testsupport
