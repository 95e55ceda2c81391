// The main window: turns the platform's events into calls on the other subsystems.
#pragma once

class TorbMain {
public:
    // Draws a frame now if neither a frame is being drawn nor the refresh timer will draw one.
    void requestRepaint();
};

extern TorbMain* orbMain;

// Window commands offered to the control bar; the arguments are ignored, the result is true.
bool onOpenButton(int x, int y);
bool onFullScreenButton(int x, int y);
bool onCloseButton(int x, int y);
