// SDL2 windows with an OpenGL compatibility context, and the choice of an opaque X visual.
#include "platform/desktop/glwindow.h"
#include <GL/glx.h>
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "platform/fatalerror.h"

namespace platform {
namespace {

// A visual of at most 24 bits for a GLX framebuffer of `format`: a 32-bit visual carries the
// alpha channel to the compositor, which would then blend the desktop through the frame.
// Prefers keeping the alpha buffer on a 24-bit visual; otherwise drops the alpha wish.
// 0 when no such visual exists (SDL then chooses).
int chooseOpaqueVisual(const PixelFormat& format) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return 0;
    // Asked on SDL's own connection, where loading the OpenGL library has set GLX up already:
    // a connection of its own would set the driver up a second time, which costs a good part of
    // the start-up. A hidden window that is never mapped gives the connection.
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
    if (!probe) return 0;
    SDL_SysWMinfo system;
    SDL_VERSION(&system.version);
    Display* display =
        SDL_GetWindowWMInfo(probe, &system) && system.subsystem == SDL_SYSWM_X11 ? system.info.x11.display : nullptr;
    int chosen = 0;
    for (int alphaBits : {format.alphaBits, 0}) {
        if (!display) break;
        const int attributes[] = {GLX_X_RENDERABLE, True,
                                  GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
                                  GLX_RENDER_TYPE, GLX_RGBA_BIT,
                                  GLX_RED_SIZE, format.redBits,
                                  GLX_GREEN_SIZE, format.greenBits,
                                  GLX_BLUE_SIZE, format.blueBits,
                                  GLX_ALPHA_SIZE, alphaBits,
                                  GLX_DEPTH_SIZE, format.depthBits,
                                  GLX_STENCIL_SIZE, format.stencilBits,
                                  GLX_DOUBLEBUFFER, format.doubleBuffer ? True : False,
                                  None};
        int count = 0;
        GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
        for (int i = 0; configs && i < count && !chosen; ++i) {
            XVisualInfo* info = glXGetVisualFromFBConfig(display, configs[i]);
            if (info && info->depth <= 24) chosen = int(info->visualid);
            if (info) XFree(info);
        }
        if (configs) XFree(configs);
        if (chosen) break;
    }
    SDL_DestroyWindow(probe);
    return chosen;
}

// X errors are reported, not fatal: Xlib's default handler would end the process without a
// word, for instance when a broken GL driver refuses a context.
int reportXError(Display* display, XErrorEvent* event) {
    char text[256] = "";
    XGetErrorText(display, event->error_code, text, sizeof text);
    std::fprintf(stderr, "X error: %s (request %d.%d)\n", text, event->request_code, event->minor_code);
    return 0;
}

}  // namespace

unsigned GLWindow::id() const { return SDL_GetWindowID(static_cast<SDL_Window*>(window)); }

void initVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return;
    // Keep the desktop compositor on: a viewer must not switch it off.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // The viewer's window and context are made through X11 (GLX visuals, the display connection's wait),
    // so no other video driver is tried: without a display, or with one that cannot be
    // reached, start-up fails at once with the reason instead of running with no window.
    // SDL_VIDEODRIVER in the environment still takes precedence over this hint.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    // The click that brings the window to the front also acts (a button, the background, the
    // start of a drag), as on every desktop window; SDL would drop it otherwise.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // SIGINT and SIGTERM are the program's own (platform/stopsignal.h), not quit events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        const char* display = std::getenv("DISPLAY");
        std::string which = display && *display ? std::string(" \"") + display + "\"" : std::string(" (DISPLAY is not set)");
        throw FatalError("Cannot open the display" + which + ": " + SDL_GetError());
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0) XSetErrorHandler(reportXError);
    // Load the GL library before any context call, as the pixel format needs it.
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
        std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw FatalError("Cannot load the OpenGL library: " + reason);
    }
    // Keys arrive as key events; no input method is needed.
    SDL_StopTextInput();
}

GLWindow::GLWindow(const std::string& title, int width, int height, bool hidden) {
    initVideo();
    visualId = chooseOpaqueVisual(PixelFormat());
    if (visualId) SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, std::to_string(visualId).c_str());
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | (hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, flags);
    if (visualId) SDL_ResetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID);
    if (!window) throw FatalError(std::string("Cannot create a window: ") + SDL_GetError());
    keepBackgroundUnpainted();
    leavePlacementToWindowManager();
}

void GLWindow::keepBackgroundUnpainted() {
    // The X server fills the new part of a window that grew with its background before the
    // viewer draws there; SDL gives the window a white one, which shows as a white band on
    // every resize. A black background is filled by the server at once, without waiting for
    // the viewer, and matches the empty view; the frame of the new size follows as soon as
    // the viewer hears of the size. (With no background at all the server leaves what lay
    // beneath, which under some window managers is white as well.)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window), &info) || info.subsystem != SDL_SYSWM_X11) return;
    // Pixel value 0 is black in the true-colour visuals OpenGL windows use.
    XSetWindowBackground(info.info.x11.display, info.info.x11.window, 0);
    XFlush(info.info.x11.display);
}

void GLWindow::leavePlacementToWindowManager() {
    // SDL marks every new window's position as given by the user (USPosition in
    // WM_NORMAL_HINTS), which window managers obey: every viewer would open at the same spot,
    // a second one exactly over the first. Without a position hint the window manager places
    // the window by its own rules (centred on an empty screen, beside other windows). Done
    // before the window is first mapped, when the window manager reads the hints.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window), &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    XSizeHints* hints = XAllocSizeHints();
    if (!hints) return;
    long supplied = 0;
    if (!XGetWMNormalHints(display, info.info.x11.window, hints, &supplied)) hints->flags = 0;
    hints->flags &= ~(USPosition | PPosition);
    XSetWMNormalHints(display, info.info.x11.window, hints);
    XFree(hints);
    XFlush(display);
}

unsigned long GLWindow::x11Window() const {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window), &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return static_cast<unsigned long>(info.info.x11.window);
}

GLWindow::~GLWindow() {
    if (window) SDL_DestroyWindow(static_cast<SDL_Window*>(window));
}

void* GLWindow::createContext(const PixelFormat& format) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, format.redBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, format.greenBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, format.blueBits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, format.alphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, format.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, format.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, format.doubleBuffer ? 1 : 0);
    SDL_Window* sdlWindow = static_cast<SDL_Window*>(window);
    SDL_GLContext context = SDL_GL_CreateContext(sdlWindow);
    if (!context) {
        // The exact format is not on offer: take the closest one there is, without the alpha
        // and depth wishes, so that the viewer still draws where only simpler formats exist.
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 1);
        context = SDL_GL_CreateContext(sdlWindow);
    }
    if (!context) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(sdlWindow, context);
    // Swap in step with the display where the driver offers it, so frames do not tear. The
    // frame clock measures real time, so motion keeps its speed when a swap waits. A driver
    // that refuses the interval swaps at once, which only risks tearing; its error text is
    // cleared so that it is not taken for the reason of a later failure.
    if (SDL_GL_SetSwapInterval(1) != 0) SDL_ClearError();
    return context;
}

void GLWindow::deleteContext(void* context) {
    if (context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
}

void GLWindow::swapBuffers() {
    SDL_Window* sdl = static_cast<SDL_Window*>(window);
    SDL_GL_SwapWindow(sdl);
    // A software renderer hands the frame to the X server as an image request on the window's
    // connection: the swap returns once it is queued, not once it is shown. The round trip makes
    // the frame the screen's before the viewer says it is drawn (its status, the tests'
    // screenshots).
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(sdl, &info) && info.subsystem == SDL_SYSWM_X11) XSync(info.info.x11.display, False);
}

void GLWindow::clientSize(int& width, int& height) const {
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window), &width, &height);
}

void GLWindow::setClientSize(int width, int height) {
    SDL_SetWindowSize(static_cast<SDL_Window*>(window), width, height);
}

}  // namespace platform
