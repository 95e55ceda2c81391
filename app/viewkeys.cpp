// The main window's keys beyond the actions' shortcuts: arrows and + / - act as the arrow pad's
// buttons for as long as they are held (the pad handlers run on every frame, scaled by the
// frame's time, so the smoothing is the same), Home goes back to the start view, Page Down /
// Space and Page Up / Backspace step through the folder, and the tools' INI shortcuts select
// their tool. Automatic repeats of a held key are ignored: holding is what counts.
#include "app/controlbar.h"
#include "app/mainform.h"
#include "camera/camera.h"
#include "camera/toolmanager.h"
#include "document/universe.h"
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

void TorbMain::FormKeyDown(int& key, int shift) {
    if (key == platform::keyNone) return;
    // Already down: an automatic repeat.
    if (!keysDown.insert(key).second) return;
    if (toolManager()->selectToolForShortCut(platform::shortCut(key, shift))) return;
    // Ctrl and Alt make other commands (the actions' shortcuts); Shift may be what types '+'.
    if (shift & (platform::ssCtrl | platform::ssAlt)) return;
    switch (key) {
    case platform::keyPageDown:
    case platform::keySpace: stepPanorama(1); break;
    case platform::keyPageUp:
    case platform::keyBackspace: stepPanorama(-1); break;
    case platform::keyHome:
        if (TCamera* camera = universe()->camera) camera->toStartView();
        requestRepaint();
        break;
    default:
        if (padHandlerFor(key)) requestRepaint();
        break;
    }
}

void TorbMain::keyReleased(int key) { keysDown.erase(key); }

void TorbMain::FormDeactivate() {
    // Without the focus no release will come: a held key must not turn the view for ever.
    forgetHeldKeys();
}

bool TorbMain::keyHeld() const {
    for (int key : keysDown)
        if (padHandlerFor(key)) return true;
    return false;
}

void TorbMain::driveHeldKeys() {
    for (int key : keysDown)
        if (PadHandler handler = padHandlerFor(key)) handler(0, 0);
}
