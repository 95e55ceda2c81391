// The display server connection under the SDL windows. The message loop sleeps on it and has
// SDL read events only when the server sent something: SDL's own wait reads the connection
// several times on every timer tick even when nothing arrived, which is most of what an idle
// viewer costs.
#pragma once

namespace platform {

class DisplayConnection {
public:
    // Takes the connection of the SDL window with this id. False (and nothing attached) when
    // the window does not exist or SDL does not draw through an X connection.
    bool attach(unsigned windowId);
    bool attached() const { return display != nullptr; }
    // Events already read and waiting, in SDL's queue or the X library's: no system call.
    bool eventsQueued() const;
    // Sleeps until the server sends something, `alsoWakeOn` (a descriptor, -1 for none) turns
    // readable or `milliseconds` pass (-1: no limit). True when something arrived, false on
    // time-out.
    bool waitForInput(int milliseconds, int alsoWakeOn = -1) const;
    // Has SDL read what the server sent into its queue (and do its housekeeping).
    static void readEvents();

private:
    void* display = nullptr;
    int descriptor = -1;
};

}  // namespace platform
