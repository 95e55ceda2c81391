// An OpenGL context without a window or a display server: Mesa's surfaceless EGL platform,
// for drawing into framebuffer objects from command-line tools and tests.
#pragma once
#include <string>

namespace platform {

class HeadlessContext {
public:
    // Opens the surfaceless display and makes a compatibility-profile OpenGL context current
    // on the calling thread. Throws std::runtime_error saying which step failed.
    HeadlessContext();
    ~HeadlessContext();
    HeadlessContext(const HeadlessContext&) = delete;
    HeadlessContext& operator=(const HeadlessContext&) = delete;

    // The address of an OpenGL function by name (for entry points beyond OpenGL 1.1),
    // null when the implementation lacks it.
    void* procAddress(const char* name) const;

private:
    void* display = nullptr;
    void* context = nullptr;
};

}  // namespace platform
