// The hidden GL window shared by the tests of one program, and a temporary directory helper.
#include "tests/support/gl_test_context.h"
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include "platform/glwindow.h"

namespace testsupport {
namespace {
std::unique_ptr<platform::GLWindow> window;
void* context = nullptr;

struct TempDirs {
    std::vector<std::string> paths;
    ~TempDirs() {
        std::error_code ignored;
        for (auto& path : paths) std::filesystem::remove_all(path, ignored);
    }
};
TempDirs tempDirs;
}  // namespace

void ensureGLContext() {
    if (context) return;
    try {
        window = std::make_unique<platform::GLWindow>("skylumen tests", 256, 256, true);
    } catch (const std::exception& error) {
        FAIL() << "no test display: " << error.what() << " (run the tests through scripts/test.sh)";
    }
    context = window->createContext(platform::PixelFormat());
    ASSERT_NE(context, nullptr) << "no OpenGL context: " << window->lastError();
    glViewport(0, 0, 256, 256);
}

void resizeGLContext(int width, int height) {
    ensureGLContext();
    window->setClientSize(width, height);
    glViewport(0, 0, width, height);
}

std::vector<uint8_t> readPixels(int x, int y, int width, int height) {
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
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
