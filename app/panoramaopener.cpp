// The one open path and the folder steps: see app/panoramaopener.h.
#include "app/panoramaopener.h"
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>
#include "app/captions.h"
#include "app/openingprogress.h"
#include "app/statusreport.h"
#include "camera/camera.h"
#include "core/paths.h"
#include "document/panoramaprefetch.h"
#include "document/simpleproject.h"
#include "document/universe.h"
#include "platform/desktop/application.h"
#include "sgui/sgui.h"

namespace {

std::string noPanoramaText(const std::string& folder) {
    return "There is no panorama (.skl file or 360° picture) in the folder \"" + folder + "\".";
}

bool isFolder(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

}  // namespace

std::string firstPanoramaIn(const std::string& directory) {
    std::vector<std::string> names = panoramasIn(directory);
    return names.empty() ? std::string() : names.front();
}

std::string panoramaOpenedAtStart(const std::string& startPath) {
    if (startPath.empty()) return firstPanoramaIn(".");
    if (!isFolder(startPath)) return startPath;
    std::string first = firstPanoramaIn(startPath);
    return first.empty() ? std::string() : joinPath(startPath, first);
}

void showLoadFailure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const OpeningGivenUp&) {
        // The viewer closes: nothing to tell.
    } catch (...) {
        platform::application().showException(std::current_exception());
    }
}

PanoramaOpener::PanoramaOpener(OpeningProgress& opening, Window window) : opening(opening), window(std::move(window)) {}

SimpleProject& PanoramaOpener::project() {
    SimpleProject* project = universe()->currentProject();
    project->faceFiltering = faceFiltering;
    return *project;
}

bool PanoramaOpener::openFile(const std::string& file) {
    folder.setFile(file);
    std::exception_ptr failure;
    bool loaded = false;
    try {
        // A file the viewer cannot show throws PanoramaError, whose sentence names the file and
        // the face; anything else is shown as it is.
        opening.load(project(), file);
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
        // A picture too large for the display or the texture budget is shown at a reduced
        // scale, and the caption says so.
        std::string note = project().reducedScaleNote();
        window.setCaption(panoramaCaption(file) + (note.empty() ? std::string() : " (" + note + ")"));
        viewerStatus().panoramaOpened(file);
        ahead.opened();
    }
    window.requestRepaint();
    if (failure) {
        showLoadFailure(failure);
        return false;
    }
    return true;
}

bool PanoramaOpener::openPath(const std::string& path) {
    if (!isFolder(path)) return openFile(path);
    std::string first = firstPanoramaIn(path);
    if (first.empty()) {
        folder.setPosition(path, first);
        platform::application().showError(noPanoramaText(path));
        return false;
    }
    return openFile(joinPath(path, first));
}

bool PanoramaOpener::openAtStart(const std::string& startPath, const std::optional<std::string>& startFile,
                                 std::unique_ptr<PanoramaPrefetch> startDecoding) {
    // The faces decoded meanwhile go to the project that opens their panorama.
    if (startDecoding) project().adoptPrefetch(std::move(startDecoding));
    std::string file = startFile ? *startFile : panoramaOpenedAtStart(startPath);
    if (!file.empty()) return openFile(file);
    if (startPath.empty()) {
        folder.setPosition(".", file);
        return false;
    }
    // A folder without a panorama: named in the error box.
    return openPath(startPath);
}

void PanoramaOpener::step(int direction) {
    ahead.stepped(direction);
    std::string name = folder.peek(direction);
    if (name.empty()) {
        platform::application().showError(noPanoramaText(folder.folder()));
        return;
    }
    openFile(joinPath(folder.folder(), name));
}

void PanoramaOpener::decodeAheadIfDue() { ahead.startIfDue(folder, project()); }

std::string PanoramaOpener::dialogFolder() const {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(folder.folder(), error);
    return error ? folder.folder() : absolute.lexically_normal().string();
}
