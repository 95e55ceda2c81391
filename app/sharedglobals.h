// The few flags that the control bar, the main window and the frame routine share.
#pragma once

struct TSharedGlobals {
    void* instance = nullptr;  // the program's module; resources are compiled in, so it is informational
    bool arrowsShown = true;
    bool barShown = true;
    bool playing = false;
};

TSharedGlobals* sharedGlobals();
