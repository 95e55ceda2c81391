// The one OpenGL owner: the context it makes on a drawing surface (platform/drawingsurface.h),
// the viewport, the frame clock, whose start ticks the overlay through the frameTick hook,
// clearing and the buffer swap.
#pragma once
#include <cstdint>
#include <string>

namespace platform { class DrawingSurface; }

// What is asked of the pixel format: double-buffered RGBA 8-8-8-8, depth 16, no stencil.
struct PixelFormatRequest {
    bool drawToWindow = true;
    bool supportOpenGL = true;
    bool doubleBuffer = true;
    int colorBits = 24;
    int alphaBits = 8;
    int depthBits = 16;
    int stencilBits = 0;
};

class TMyOpenGL {
public:
    void releaseContext();
    void attachWindow(platform::DrawingSurface* window);
    void createContext();
    bool setUpPixelFormat();
    void setViewport(int width, int height);
    void surfaceSize(int& width, int& height) const;
    void clear(int packedColor);
    void swap();
    void startFrameClock();
    void resetFrameClock();
    void stopFrameClock();
    double elapsedSeconds() const;
    bool isInFrame() const { return inFrame; }
    void clearInFrame() { inFrame = false; }

    // Why the last createContext made no context; empty after a success.
    std::string contextError;

    void* renderingContext = nullptr;           // the platform's GL context, null until created
    platform::DrawingSurface* window = nullptr;  // the drawing surface, null until attached
    int surfaceWidth = 0;
    int surfaceHeight = 0;
    int pixelFormat = 0;                        // the platform's number of the format set, 0 before
    uint32_t tickNow = 0;
    uint32_t tickPrevious = 0;
    // The millisecond clock startFrameClock reads: platform::tickCount, or one that a test
    // steps by hand so that its frames are as far apart as it says without waiting.
    uint32_t (*clock)() = nullptr;
    bool inFrame = false;
    PixelFormatRequest pixelFormatDescriptor;
    bool contextReady = false;

    // Called when a frame clock starts or is reset: the overlay ticks its animations and held
    // buttons there. Set by the overlay's manager when it is made; empty until then.
    void (*frameTick)() = nullptr;
};

TMyOpenGL* glOwner();
