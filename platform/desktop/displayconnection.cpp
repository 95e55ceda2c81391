// Waiting on SDL's X connection with poll(2), and looking into its queues without reading.
#include "platform/desktop/displayconnection.h"
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>

namespace platform {

bool DisplayConnection::attach(unsigned windowId) {
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    if (!window) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return false;
    display = info.info.x11.display;
    descriptor = ConnectionNumber(static_cast<Display*>(display));
    return true;
}

bool DisplayConnection::eventsQueued() const {
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return true;
    return display && XEventsQueued(static_cast<Display*>(display), QueuedAlready) > 0;
}

bool DisplayConnection::waitForInput(int milliseconds) const {
    if (!display) return true;
    // Requests still buffered must reach the server before sleeping, or its answer never comes.
    XFlush(static_cast<Display*>(display));
    pollfd entry{descriptor, POLLIN, 0};
    // A signal (SIGINT, SIGTERM) ends the wait like input does (poll fails with EINTR): SDL
    // turns it into a quit event when it next reads events.
    return poll(&entry, 1, milliseconds) != 0;
}

void DisplayConnection::readEvents() { SDL_PumpEvents(); }

}  // namespace platform
