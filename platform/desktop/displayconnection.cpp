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

bool DisplayConnection::waitForInput(int milliseconds, int alsoWakeOn) const {
    if (!display) return true;
    // Requests still buffered must reach the server before sleeping, or its answer never comes.
    XFlush(static_cast<Display*>(display));
    pollfd entries[2] = {{descriptor, POLLIN, 0}, {alsoWakeOn, POLLIN, 0}};
    // A signal also ends the wait (poll fails with EINTR), and its handler's byte in the
    // self-pipe wakes a wait that began just after the signal.
    return poll(entries, alsoWakeOn >= 0 ? 2 : 1, milliseconds) != 0;
}

void DisplayConnection::readEvents() { SDL_PumpEvents(); }

}  // namespace platform
