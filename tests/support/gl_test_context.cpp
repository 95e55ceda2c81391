// The GL context shared by the tests of one program (headless, or a hidden window), and a
// temporary directory helper.
#include "tests/support/gl_test_context.h"
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include "platform/drawingsurface.h"
#include "platform/glwindow.h"
#include "platform/headlesscontext.h"

namespace testsupport {
namespace {

constexpr int startSize = 256;

// The headless context and its framebuffer live until the process ends, as the viewer's GL
// owner does: terminating the EGL display unloads Mesa's driver while blocks it allocated are
// still held, which the sanitizer build's leak checker would report as leaks of the tests.
platform::HeadlessContext* headless = nullptr;
platform::HeadlessFramebuffer* framebuffer = nullptr;
std::unique_ptr<platform::GLWindow> window;
void* windowContext = nullptr;
std::string headlessError;

struct TempDirs {
    std::vector<std::string> paths;
    ~TempDirs() {
        std::error_code ignored;
        for (auto& path : paths) std::filesystem::remove_all(path, ignored);
    }
};
TempDirs tempDirs;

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

void ensureGLContext() {
    if (headless || windowContext) return;
    if (makeHeadless()) return;
    ensureWindowGLContext();
    if (!windowContext) ADD_FAILURE() << "the headless context failed too: " << headlessError;
}

void ensureWindowGLContext() {
    ASSERT_FALSE(headless) << "this test program draws on the headless context already; a window's "
                              "context cannot be current on the same thread";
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

bool usesHeadlessContext() { return headless != nullptr; }

void resizeGLContext(int width, int height) {
    if (!headless && !windowContext) ensureGLContext();
    if (framebuffer) {
        framebuffer->resize(width, height);
    } else {
        ASSERT_TRUE(window) << "no GL context to resize";
        window->setClientSize(width, height);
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

std::string makeTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "skylumen-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
    tempDirs.paths.push_back(buffer.data());
    return buffer.data();
}

}  // namespace testsupport
