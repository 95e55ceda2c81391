// The view keys: see app/viewkeys.h.
#include "app/viewkeys.h"
#include "app/controlbar.h"
#include "camera/toolmanager.h"
#include "platform/keys.h"

namespace {

using PadHandler = bool (*)(int, int);

// The arrow pad's handler that a held key drives, or nullptr.
PadHandler padHandlerFor(int key) {
    switch (key) {
    case platform::keyUp: return onLookUp;
    case platform::keyDown: return onLookDown;
    case platform::keyLeft: return onLookLeft;
    case platform::keyRight: return onLookRight;
    case platform::keyPlus:
    case platform::keyAdd: return onZoomIn;
    case platform::keyMinus:
    case platform::keySubtract: return onZoomOut;
    default: return nullptr;
    }
}

}  // namespace

ViewKeys::Command ViewKeys::press(int key, int shift) {
    if (key == platform::keyNone) return None;
    // Already down: an automatic repeat.
    if (!down.insert(key).second) return None;
    if (toolManager()->selectToolForShortCut(platform::shortCut(key, shift))) return None;
    // Ctrl and Alt make other commands (the actions' shortcuts); Shift may be what types '+'.
    if (shift & (platform::ssCtrl | platform::ssAlt)) return None;
    switch (key) {
    case platform::keyPageDown:
    case platform::keySpace: return StepNext;
    case platform::keyPageUp:
    case platform::keyBackspace: return StepPrevious;
    case platform::keyHome: return StartView;
    default: return padHandlerFor(key) ? Hold : None;
    }
}

bool ViewKeys::held() const {
    for (int key : down)
        if (padHandlerFor(key)) return true;
    return false;
}

void ViewKeys::drive() const {
    for (int key : down)
        if (PadHandler handler = padHandlerFor(key)) handler(0, 0);
}
