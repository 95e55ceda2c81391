// The viewer's OpenGL window on X: an opaque visual (24 bits at most, so a compositor never
// blends the desktop through the frame) with the framebuffer asked for, chosen without leaving
// a window behind.
#include "platform/desktop/glwindow.h"
#include <gtest/gtest.h>
#include <GL/gl.h>
#include <cstdlib>
#include <memory>
// After the test framework: the X headers define None and Bool as macros.
#include <X11/Xlib.h>

namespace {

// The windows directly under the root window.
unsigned topLevelWindows(Display* display) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    return count;
}

TEST(GLWindowTest, HasAnOpaqueVisualAndAContextAndLeavesNoProbeWindow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run through scripts/with-display.sh)";
    platform::initVideo();
    std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_NE(display, nullptr);
    const unsigned before = topLevelWindows(display.get());
    platform::GLWindow window("visual", 64, 48, true);
    platform::PixelFormat format;
    ASSERT_NE(window.createContext(format), nullptr) << window.lastError();
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    EXPECT_NE(version, nullptr) << "no current context";

    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(display.get(), Window(window.x11Window()), &attributes), 0);
    EXPECT_LE(attributes.depth, 24) << "expected an opaque visual, got depth " << attributes.depth;
    EXPECT_EQ(int(XVisualIDFromVisual(attributes.visual)), window.pixelFormatId())
        << "the window's visual is not the one chosen";
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    EXPECT_GE(depthBits, format.depthBits > 0 ? 16 : 0);
    // The window that gave the visual choice its connection is gone: one window more than before.
    EXPECT_EQ(topLevelWindows(display.get()), before + 1) << "expected only the new window, before " << before;
}

}  // namespace
