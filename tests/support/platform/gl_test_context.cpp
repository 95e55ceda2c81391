// The GL context shared by the tests of one program: the headless one, or the hidden window's
// context that the desktop half of the support hands in.
#include "tests/support/platform/gl_test_context.h"
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include "platform/drawingsurface.h"
#include "platform/headlesscontext.h"

namespace testsupport {
namespace {

constexpr int startSize = 256;

// The headless context and its framebuffer live until the process ends, as the viewer's GL
// owner does: terminating the EGL display unloads Mesa's driver while blocks it allocated are
// still held, which the sanitizer build's leak checker would report as leaks of the tests.
platform::HeadlessContext* headless = nullptr;
platform::HeadlessFramebuffer* framebuffer = nullptr;
std::string headlessError;

WindowContext& windowContext() {
    static WindowContext context;
    return context;
}

bool windowContextMade() { return windowContext().made && windowContext().made(); }

// The headless context and its framebuffer; the reason in headlessError when they cannot be made.
bool makeHeadless() {
    try {
        auto context = std::make_unique<platform::HeadlessContext>();
        auto buffer = std::make_unique<platform::HeadlessFramebuffer>(*context, startSize, startSize,
                                                                      platform::PixelFormat());
        headless = context.release();
        framebuffer = buffer.release();
    } catch (const std::exception& error) {
        headlessError = error.what();
        return false;
    }
    glViewport(0, 0, startSize, startSize);
    return true;
}

}  // namespace

void setWindowContext(WindowContext context) { windowContext() = std::move(context); }

void ensureGLContext() {
    if (headless || windowContextMade()) return;
    if (makeHeadless()) return;
    if (!windowContext().make) {
        ADD_FAILURE() << "no headless OpenGL context: " << headlessError;
        return;
    }
    windowContext().make();
    if (!windowContextMade()) ADD_FAILURE() << "the headless context failed too: " << headlessError;
}

bool usesHeadlessContext() { return headless != nullptr; }

void resizeGLContext(int width, int height) {
    if (!headless && !windowContextMade()) ensureGLContext();
    if (framebuffer) {
        framebuffer->resize(width, height);
    } else {
        ASSERT_TRUE(windowContextMade()) << "no GL context to resize";
        windowContext().resize(width, height);
    }
    glViewport(0, 0, width, height);
}

std::vector<uint8_t> readPixels(int x, int y, int width, int height) {
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    GLint boundFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &boundFramebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(boundFramebuffer ? GL_COLOR_ATTACHMENT0 : GL_BACK);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

}  // namespace testsupport
