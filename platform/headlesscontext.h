// An OpenGL context without a window or a display server: Mesa's surfaceless EGL platform,
// for drawing into framebuffer objects from command-line tools and tests, and such a
// framebuffer in a given pixel format.
#pragma once
#include <string>
#include "platform/drawingsurface.h"

namespace platform {

class HeadlessContext {
public:
    // Opens the surfaceless display and makes a compatibility-profile OpenGL context current
    // on the calling thread. Throws std::runtime_error saying which step failed. When it goes,
    // the context that was current before is current again.
    HeadlessContext();
    ~HeadlessContext();
    HeadlessContext(const HeadlessContext&) = delete;
    HeadlessContext& operator=(const HeadlessContext&) = delete;

    // The address of an OpenGL function by name (for entry points beyond OpenGL 1.1),
    // null when the implementation lacks it.
    void* procAddress(const char* name) const;

private:
    void restorePrevious();
    void* display = nullptr;
    void* context = nullptr;
    void* previousDisplay = nullptr;
    void* previousContext = nullptr;
    void* previousDraw = nullptr;
    void* previousRead = nullptr;
};

// A framebuffer object with colour and depth (and stencil) renderbuffers in a given pixel
// format, bound for drawing and reading while it lives: the default framebuffer that a
// headless context lacks. Single-buffered whatever the format asks: there is nothing to swap.
class HeadlessFramebuffer {
public:
    // Needs a current context. Throws std::runtime_error when the context lacks framebuffer
    // objects, the size is beyond what OpenGL draws, or the framebuffer is incomplete.
    HeadlessFramebuffer(const HeadlessContext& context, int width, int height, const PixelFormat& format);
    ~HeadlessFramebuffer();
    HeadlessFramebuffer(const HeadlessFramebuffer&) = delete;
    HeadlessFramebuffer& operator=(const HeadlessFramebuffer&) = delete;

    // Gives the renderbuffers a new size; their contents are undefined afterwards. Throws like
    // the constructor.
    void resize(int width, int height);
    int width() const { return currentWidth; }
    int height() const { return currentHeight; }

private:
    struct Functions;
    void allocate(int width, int height);
    void release();
    Functions* gl = nullptr;
    PixelFormat format;
    unsigned framebuffer = 0;
    unsigned renderbuffers[2] = {0, 0};
    int currentWidth = 0;
    int currentHeight = 0;
};

}  // namespace platform
