// A window with an OpenGL compatibility context: the drawing surface of the viewer, and,
// hidden, the context of the test programs that make windows. On X11 the window gets a visual without an alpha
// channel, so that it stays opaque on a compositing desktop whatever the framebuffer's alpha
// holds (each frame clears to alpha 0).
#pragma once
#include <string>
#include "platform/drawingsurface.h"

namespace platform {

class GLWindow : public DrawingSurface {
public:
    // Opens the window (hidden when asked) at the given client size, where the window manager
    // places it;
    // throws FatalError with the reason when no window can be made.
    GLWindow(const std::string& title, int width, int height, bool hidden);
    ~GLWindow() override;
    GLWindow(const GLWindow&) = delete;
    GLWindow& operator=(const GLWindow&) = delete;

    void* createContext(const PixelFormat& format) override;
    void deleteContext(void* context) override;
    void swapBuffers() override;
    void clientSize(int& width, int& height) const;
    void setClientSize(int width, int height);
    std::string lastError() const override { return error; }
    // The X visual id of the window, 0 when unknown.
    int pixelFormatId() const override { return visualId; }

    // The window's number among the program's windows (what input events carry).
    unsigned id() const;
    // The X window under it, 0 when SDL does not draw through X (what helper programs' windows
    // are made transient for).
    unsigned long x11Window() const;
    // The SDL window, for the rest of the platform layer only.
    void* nativeHandle() const { return window; }

private:
    void keepBackgroundUnpainted();
    void leavePlacementToWindowManager();

    void* window = nullptr;
    std::string error;
    int visualId = 0;
};

// Loads the system OpenGL library and starts the video subsystem; safe to call more than once.
// Throws FatalError (a std::runtime_error) when the display or the library cannot be opened.
void initVideo();

}  // namespace platform
