// The one way the viewer opens a panorama. Every route (the start sequence, the command line's
// file or folder, the open command, a drop, the folder steps) ends in openFile, which loads the
// file, gives the overlay its textures back, sets the caption, the start view, the folder
// position and the status, and shows a failure in the error box, once. The folder browsing and
// the decoding ahead that follow an open live here too.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include "app/decodingahead.h"
#include "app/folderbrowser.h"
#include "materials/materialmanager.h"

class OpeningProgress;
class PanoramaPrefetch;
class SimpleProject;

class PanoramaOpener {
public:
    // What the opener needs of the window.
    struct Window {
        std::function<void(const std::string&)> setCaption;
        std::function<void()> requestRepaint;
    };
    PanoramaOpener(OpeningProgress& opening, Window window);

    // Opens the panorama file `file`. The folder position moves to it even when it fails, so
    // that the next step goes on past it. False when it failed (the error box was shown).
    bool openFile(const std::string& file);
    // Opens a file, or a folder's first panorama; a folder without one is named in the error box.
    bool openPath(const std::string& path);
    // The start sequence's open: `startPath` from the command line, or, when it is empty, the
    // working directory's first panorama (none there is no error: the view says how to open
    // one). `startFile` is panoramaOpenedAtStart(startPath) when the caller has it already
    // (listing a folder probes its pictures: once is enough). `startDecoding` holds the faces
    // decoded meanwhile (SimpleProject::decodeAtStart). True when a panorama was opened.
    bool openAtStart(const std::string& startPath, const std::optional<std::string>& startFile,
                     std::unique_ptr<PanoramaPrefetch> startDecoding);
    // Opens the next (direction > 0) or previous panorama of the browsed folder, wrapping.
    void step(int direction);
    // Once the opened panorama is on screen: starts decoding the one the next step opens.
    void decodeAheadIfDue();
    bool decodingAheadDue() const { return ahead.isDue(); }

    const FolderBrowser& browser() const { return folder; }
    // The folder the open dialog starts in: the shown panorama's, or the folder argument's.
    std::string dialogFolder() const;

    // How the faces of every panorama opened are filtered.
    FaceFiltering faceFiltering;

private:
    // The scene's project, set to load with `faceFiltering`: every load goes through here.
    SimpleProject& project();

    OpeningProgress& opening;
    Window window;
    FolderBrowser folder;
    DecodingAhead ahead;
};

// The panorama file the start sequence opens for the command line's `startPath` (empty: the
// working directory's first panorama): that file, a folder's first panorama, or empty for none.
std::string panoramaOpenedAtStart(const std::string& startPath);

// The first panorama of `directory` in the order the folder steps go (app/folderbrowser.h), or
// an empty text when there is none.
std::string firstPanoramaIn(const std::string& directory);

// Shows `failure` in the error box, unless it is an OpeningGivenUp (app/openingprogress.h).
void showLoadFailure(std::exception_ptr failure);
