// The opening that keeps the window answering: see app/openingprogress.h.
#include "app/openingprogress.h"
#include <utility>
#include "app/statusreport.h"
#include "core/widepath.h"
#include "document/simpleproject.h"
#include "platform/desktop/application.h"
#include "platform/keys.h"
#include "sgui/sgui.h"

OpeningProgress::OpeningProgress(std::function<void()> markRedraw, std::function<void()> drawFrame)
    : markRedraw(std::move(markRedraw)), drawFrame(std::move(drawFrame)) {}

void OpeningProgress::load(SimpleProject& project, const std::string& path) {
    struct EndOpening {
        OpeningProgress& opening;
        SimpleProject& project;
        ~EndOpening() { opening.end(project); }
    } end{*this, project};
    project.whileOpening = [this](int facesDone, double seconds) { whileOpening(facesDone, seconds); };
    project.loadPanorama(wideFromUtf8(path));
}

void OpeningProgress::whileOpening(int facesDone, double seconds) {
    if (!openingBusy) {
        openingBusy = true;
        viewerStatus().openingShown(true);
        // The load released every cached texture, the overlay's included: the frames drawn
        // meanwhile need them back.
        guiManager()->resolveTextures();
    }
    viewerStatus().openingProgress(facesDone);
    bool closing = platform::application().whileBusy(platform::keyEscape);
    std::string progress;
    if (seconds >= progressAfterSeconds)
        progress = "Opening the panorama: " + std::to_string(facesDone) + " of 6 faces";
    if (progress != progressText) {
        progressText = progress;
        markRedraw();
    }
    drawFrame();
    if (closing) throw OpeningGivenUp();
}

void OpeningProgress::end(SimpleProject& project) {
    project.whileOpening = nullptr;
    if (!openingBusy) return;
    openingBusy = false;
    progressText.clear();
    markRedraw();
    viewerStatus().openingShown(false);
    // A close asked for during the last uploads is still queued: looked at before the rest of
    // what came meanwhile is dropped.
    platform::application().whileBusy(platform::keyEscape);
    platform::application().endModal();
}
