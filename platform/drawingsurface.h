// What the GL owner needs of the surface it draws on: a context in a pixel format close to
// the one asked for, and the buffer swap. A header of plain types only, so that the drawing
// code depends on no window library; the window layer implements it.
#pragma once
#include <string>

namespace platform {

struct PixelFormat {
    int redBits = 8, greenBits = 8, blueBits = 8, alphaBits = 8;
    int depthBits = 16;
    int stencilBits = 0;
    bool doubleBuffer = true;
};

class DrawingSurface {
public:
    virtual ~DrawingSurface() = default;
    // Creates an OpenGL context with the closest available format to `format` and makes it
    // current; returns null when none can be made. The context stays current afterwards.
    virtual void* createContext(const PixelFormat& format) = 0;
    virtual void deleteContext(void* context) = 0;
    virtual void swapBuffers() = 0;
    // Why the last createContext failed.
    virtual std::string lastError() const = 0;
    // The platform's number of the surface's pixel format, 0 when unknown.
    virtual int pixelFormatId() const = 0;
};

}  // namespace platform
