// The error box through SDL's simple message box, which needs no initialised video subsystem.
#include "platform/messagebox.h"
#include <SDL.h>
#include <cstdio>
#include "platform/glwindow.h"

namespace platform {

void showErrorBox(const std::string& title, const std::string& text, GLWindow* parent) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    std::fflush(stderr);
    SDL_Window* owner = parent ? static_cast<SDL_Window*>(parent->nativeHandle()) : nullptr;
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), owner) != 0 && owner)
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr);
}

}  // namespace platform
