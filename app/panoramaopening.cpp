// Opening panoramas by path: the command line's file or folder, a file or folder dropped on
// the window, and the steps to the next and previous panorama of the browsed folder. Each
// load goes the way of the open command: load, restore the overlay's textures, caption and
// status, and the error box for a failure, which leaves the window working.
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include "app/mainform.h"
#include "app/statusreport.h"
#include "camera/camera.h"
#include "core/paths.h"
#include "core/widepath.h"
#include "document/simpleproject.h"
#include "document/universe.h"
#include "platform/desktop/application.h"
#include "platform/fatalerror.h"
#include "sgui/sgui.h"

namespace {

std::string noPanoramaText(const std::string& folder) {
    return "There is no panorama (.skl file) in the folder \"" + folder + "\".";
}

}  // namespace

std::string panoramaOpenedAtStart(const std::string& startPath) {
    if (startPath.empty()) return firstPanoramaIn(".");
    std::error_code error;
    if (!std::filesystem::is_directory(startPath, error)) return startPath;
    std::string first = firstPanoramaIn(startPath);
    return first.empty() ? std::string() : joinPath(startPath, first);
}

bool TorbMain::openPanoramaPath(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        std::string first = firstPanoramaIn(path);
        browser.setPosition(path, first);
        if (first.empty()) {
            platform::application().showError(noPanoramaText(path));
            return false;
        }
        return loadPanoramaFile(joinPath(path, first));
    }
    browser.setFile(path);
    return loadPanoramaFile(path);
}

bool TorbMain::loadPanoramaFile(const std::string& file) {
    std::exception_ptr failure;
    bool loaded = false;
    try {
        // A file the viewer cannot show throws PanoramaError, whose sentence names the file and
        // the face; anything else is shown as it is.
        loadWhileAnswering(file);
        loaded = true;
    } catch (...) {
        failure = std::current_exception();
    }
    // The load released every cached texture, the overlay's included.
    try {
        guiManager()->resolveTextures();
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    if (loaded) {
        if (TCamera* camera = universe()->camera) camera->toStartView();
        setCaption(panoramaCaption(file));
        viewerStatus().panoramaOpened(file);
    }
    requestRepaint();
    if (failure) {
        showLoadFailure(failure);
        return false;
    }
    return true;
}

void TorbMain::stepPanorama(int direction) {
    lastStepDirection = direction < 0 ? -1 : 1;
    std::string name = browser.step(direction);
    if (name.empty()) {
        platform::application().showError(noPanoramaText(browser.folder()));
        return;
    }
    // A file that fails stays the browser's position, so the next step goes on past it.
    loadPanoramaFile(joinPath(browser.folder(), name));
}

void TorbMain::prefetchNextPanorama() {
    prefetchDue = false;
    std::string next = browser.peek(lastStepDirection);
    if (next.empty() || next == browser.name()) return;
    universe()->currentProject()->prefetchPanorama(wideFromUtf8(joinPath(browser.folder(), next)));
}

void TorbMain::FormDropFile(const std::string& path) {
    viewerStatus().inputHandled();
    openPanoramaPath(path);
}
