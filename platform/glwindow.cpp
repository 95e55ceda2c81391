// SDL2 windows with an OpenGL compatibility context.
#include "platform/glwindow.h"
#include <SDL.h>
#include <stdexcept>

namespace platform {

void initVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return;
    // Keep the desktop compositor on: a viewer must not switch it off.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0)
        throw std::runtime_error(std::string("Cannot open the display: ") + SDL_GetError());
    // Load the GL library before any context call, as the pixel format needs it.
    if (SDL_GL_LoadLibrary(nullptr) != 0)
        throw std::runtime_error(std::string("Cannot load the OpenGL library: ") + SDL_GetError());
}

GLWindow::GLWindow(const std::string& title, int width, int height, bool hidden) {
    initVideo();
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | (hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!window) throw std::runtime_error(std::string("Cannot create a window: ") + SDL_GetError());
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
        // Like the pixel-format choice it replaces, take the closest format there is:
        // drop the alpha and depth wishes and let the driver pick.
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 1);
        context = SDL_GL_CreateContext(sdlWindow);
    }
    if (!context) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(sdlWindow, context);
    return context;
}

void GLWindow::deleteContext(void* context) {
    if (context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
}

void GLWindow::swapBuffers() { SDL_GL_SwapWindow(static_cast<SDL_Window*>(window)); }

void GLWindow::clientSize(int& width, int& height) const {
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window), &width, &height);
}

void GLWindow::setClientSize(int width, int height) {
    SDL_SetWindowSize(static_cast<SDL_Window*>(window), width, height);
}

}  // namespace platform
