// Writes the viewer's status file (see app/statusreport.h).
#include "app/statusreport.h"
#include "core/filebytes.h"
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <filesystem>
#include <vector>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "app/mainform.h"
#include "app/sharedglobals.h"
#include "camera/camera.h"
#include "core/valueinertia.h"
#include "core/widepath.h"
#include "document/simpleproject.h"
#include "document/universe.h"
#include "gl/viewparameters.h"
#include "materials/materialmanager.h"
#include "sgui/sgui.h"
#include "sgui/sgui_button.h"

// Publishing rests on this comparison: StatusReporter::publish skips the write when it finds the
// state equal to the one last written. A field added to ViewerStatus has to be compared here too,
// or a change in that field alone never reaches the file.
bool ViewerStatus::operator==(const ViewerStatus& other) const {
    return frames == other.frames && input == other.input && panorama == other.panorama && shown == other.shown &&
           fadedIn == other.fadedIn && atRest == other.atRest && trimmed == other.trimmed &&
           playing == other.playing && animating == other.animating && opening == other.opening &&
           openedFaces == other.openedFaces && chains == other.chains &&
           prefetching == other.prefetching && decodedAhead == other.decodedAhead && prefetched == other.prefetched && dialog == other.dialog && error == other.error &&
           errorText == other.errorText && width == other.width && height == other.height &&
           fullScreen == other.fullScreen && fov == other.fov && heading == other.heading && scale == other.scale && tooltip == other.tooltip &&
           elevation == other.elevation;
}

namespace {

// Works in one pass over the input, so a backslash it adds is not escaped again. A backslash
// followed by a real line break comes out as three backslashes and an n, which a reader can tell
// apart from an escaped backslash before a plain n. Other bytes pass unchanged.
std::string escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

const char* flag(bool value) { return value ? "1" : "0"; }

}  // namespace

// The sequence number is a parameter and not a field of ViewerStatus: kept in the state, it would
// take part in the comparison that decides whether a rewrite is needed. Free text has to go
// through escaped(), since a raw line break would split one fact into two lines.
std::string formatViewerStatus(const ViewerStatus& status, uint64_t sequence) {
    std::string text;
    auto line = [&text](const char* name, const std::string& value) {
        text += name;
        text += '=';
        text += value;
        text += '\n';
    };
    line("sequence", std::to_string(sequence));
    line("frames", std::to_string(status.frames));
    line("input", std::to_string(status.input));
    line("panorama", escaped(status.panorama));
    line("shown", flag(status.shown));
    line("faded_in", flag(status.fadedIn));
    line("at_rest", flag(status.atRest));
    line("trimmed", flag(status.trimmed));
    line("playing", flag(status.playing));
    line("animating", flag(status.animating));
    line("opening", flag(status.opening));
    line("opened_faces", std::to_string(status.openedFaces));
    line("chains", flag(status.chains));
    line("prefetching", flag(status.prefetching));
    line("decoded_ahead", std::to_string(status.decodedAhead));
    line("prefetched", std::to_string(status.prefetched));
    line("dialog", flag(status.dialog));
    line("error", flag(status.error));
    line("error_text", escaped(status.errorText));
    line("width", std::to_string(status.width));
    line("height", std::to_string(status.height));
    line("full_screen", flag(status.fullScreen));
    line("fov", status.fov);
    line("heading", status.heading);
    line("elevation", status.elevation);
    char scaleText[32];
    std::snprintf(scaleText, sizeof scaleText, "%.2f", status.scale);
    line("scale", scaleText);
    line("tooltip", escaped(status.tooltip));
    return text;
}

// The result is text so that states are compared as they are printed: 12.341 and 12.344 both give
// "12.34" and cause no rewrite, while -0.004 prints as "-0.00" and is turned into "0.00".
std::string statusDegrees(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    // "-0.00" and "0.00" are the same view.
    return std::strcmp(text, "-0.00") == 0 ? std::string("0.00") : std::string(text);
}

std::string writeStatusFile(const std::string& path, const std::string& text) {
    // A temporary name of its own beside the file, made with O_EXCL and O_NOFOLLOW: a file or a
    // symbolic link put there in advance is never written through, and the rename replaces the
    // status file itself (a link at the status file's name is replaced, not followed).
    std::string folder = std::filesystem::path(path).parent_path().string();
    // The temporary file has to be in the same folder as the target, because a rename replaces a
    // file in one step only within a file system. A bare file name has an empty parent, and the
    // pattern then stays relative to the working directory.
    std::string pattern = (folder.empty() ? std::string() : folder + "/") + ".status-XXXXXX";
    // mkostemp writes the chosen name over the six X characters, so it needs a writable buffer
    // with a terminating null. The buffer afterwards holds the real name for the rename and the
    // unlink.
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    int file = mkostemp(temporary.data(), O_CLOEXEC | O_NOFOLLOW);
    if (file < 0) return "cannot create a temporary file beside " + path + ": " + std::strerror(errno);
    int error = writeAll(file, text.data(), text.size());
    // mkostemp makes the file private; the status file is read by the tests, as the user's other files.
    if (!error) {
        // The mask can only be read by setting another, so it is set to 0 and put back at once.
        // With a mask of 022 the file gets 0666 & ~022 = 0644.
        mode_t mask = umask(0);
        umask(mask);
        fchmod(file, 0666 & ~mask);
    }
    // The descriptor is closed whether or not the write succeeded, and a failing close counts as a
    // failed write. An earlier error is kept, so the message gives the first cause.
    if (close(file) != 0 && !error) error = errno;
    // Reached with no error only when the text is completely written and closed, so a partial file
    // never takes the place of the old one.
    if (!error && std::rename(temporary.data(), path.c_str()) != 0) error = errno;
    if (!error) return std::string();
    unlink(temporary.data());
    return "cannot write " + path + ": " + std::strerror(error);
}

StatusReporter::StatusReporter(std::string file) : path(std::move(file)) {}

// The count and the last state move on only after a successful write. A failed one therefore
// leaves the state different from the last written, and the next call tries again with the same
// sequence number.
void StatusReporter::publish() {
    if (!enabled()) return;
    // Before the first write there is nothing to compare with: a state still at its defaults
    // equals `last`, yet has to be written once so that the file exists.
    if (written > 0 && current == last) return;
    std::string text = formatViewerStatus(current, written + 1);
    std::string failure = writeStatusFile(path, text);
    if (!failure.empty()) {
        if (failure != lastFailure) {
            std::fprintf(stderr, "status file: %s\n", failure.c_str());
            std::fflush(stderr);
        }
        lastFailure = failure;
        return;
    }
    // Forgetting the reason after a success means that the same failure is reported again if it
    // comes back later.
    lastFailure.clear();
    last = current;
    ++written;
}

void StatusReporter::frameTick(bool drawn, bool frameIsCurrent, bool settled, bool trimmed) {
    if (!enabled()) return;
    if (drawn) ++current.frames;
    // This is the one place that can set atRest to true; the other events only clear it. An open
    // panorama load, dialog or error box holds it false even if ticks go on meanwhile.
    current.atRest = frameIsCurrent && settled && !current.opening && !current.dialog && !current.error;
    current.trimmed = current.atRest && trimmed;
    publish();
}

void StatusReporter::inputHandled() {
    if (!enabled()) return;
    ++current.input;
    // Cleared at once, so that a publish from another event before the next tick cannot pair the
    // new input count with an old claim of rest.
    current.atRest = false;
    current.trimmed = false;
    // Written by the next tick, which has seen what the input changed.
}

// Does not publish by itself: the new name goes out with the next publish, normally the one that
// ends a frame tick.
void StatusReporter::panoramaOpened(const std::string& file) {
    if (!enabled()) return;
    current.panorama = displayableName(file);
    current.atRest = false;
    current.trimmed = false;
}

void StatusReporter::openingProgress(int facesUploaded) {
    if (!enabled() || current.openedFaces == facesUploaded) return;
    current.openedFaces = facesUploaded;
    publish();
}

void StatusReporter::openingShown(bool opening) {
    if (!enabled()) return;
    current.opening = opening;
    // Reset here so that the next open starts counting from 0.
    if (!opening) current.openedFaces = 0;
    current.atRest = false;
    current.trimmed = false;
    publish();
}

void StatusReporter::dialogShown(bool open) {
    if (!enabled()) return;
    current.dialog = open;
    current.atRest = false;
    current.trimmed = false;
    publish();
}

void StatusReporter::errorBoxShown(const std::string& text) {
    if (!enabled()) return;
    current.error = true;
    current.errorText = text;
    current.atRest = false;
    current.trimmed = false;
    publish();
}

void StatusReporter::errorBoxClosed() {
    if (!enabled()) return;
    current.error = false;
    current.atRest = false;
    current.trimmed = false;
    publish();
}

// The variable is read once, so changing the environment later has no effect. The reporter is
// never deleted, which keeps it usable even from destructors that run at exit.
StatusReporter& viewerStatus() {
    // Made on the first call and kept until the process ends.
    static StatusReporter* reporter = [] {
        const char* path = std::getenv("SKYLUMEN_STATUS_FILE");
        return new StatusReporter(path ? path : "");
    }();
    return *reporter;
}

bool runReportedDialog(const std::function<bool()>& dialog) {
    // The destructor runs after the dialog's result has been computed and also while an exception
    // passes through, so the flag is cleared on both ways out.
    struct OpenWhileRunning {
        OpenWhileRunning() { viewerStatus().dialogShown(true); }
        ~OpenWhileRunning() { viewerStatus().dialogShown(false); }
    } open;
    return dialog();
}

namespace {

bool overlayAnimating() {
    for (const TSimpleGUIElementPtr& element : guiManager()->elements)
        if (!element->animators.empty()) return true;
    return false;
}

bool overlayButtonHeld() {
    for (const TSimpleGUIElementPtr& element : guiManager()->elements) {
        const auto* button = dynamic_cast<const TSimpleGUIButton*>(element.get());
        if (button && button->pressed) return true;
    }
    return false;
}

bool smoothedValuesSettled() {
    // An entry of the map may be null and is skipped; an empty map counts as settled.
    for (const auto& entry : TValueInertia::inertiaMap)
        if (entry.second && !entry.second->atRest) return false;
    return true;
}

}  // namespace

// Fills the reporter's state in place and calls frameTick last, because that call publishes: a
// fact set after it would wait for the next tick.
void reportFrameTick(const TorbMain& form, bool drawn, bool frameIsCurrent) {
    StatusReporter& reporter = viewerStatus();
    if (!reporter.enabled()) return;
    ViewerStatus& state = reporter.state();
    const SimpleProject* project = universe()->project;
    state.shown = project && project->hasPanorama();
    state.fadedIn = state.shown && project->fade >= 1.0;
    state.playing = sharedGlobals()->playing;
    state.animating = overlayAnimating();
    state.width = viewParameters()->pixelWidth;
    state.height = viewParameters()->pixelHeight;
    state.fullScreen = form.fullScreen;
    state.chains = materialManager().faceChainsPending();
    state.prefetching = project && project->prefetching();
    state.prefetched = project ? project->prefetchedFacesUsed : 0;
    state.decodedAhead = project ? project->facesDecodedAhead() : 0;
    // Without a camera the three angles keep the text they had before.
    if (const TCamera* camera = universe()->camera) {
        // The direction as drawn: the smoothed one, kept short of the poles.
        TCADVec3 drawn = TCamera::limitElevation(camera->viewDirection, camera->direction);
        // The length of the direction's x and y part is never negative, which keeps the elevation
        // between -90 and 90. A direction of (0, 1, 1) gives atan2(1, 1), an elevation of 45.
        double horizontal = std::hypot(drawn.x, drawn.y);
        constexpr double toDegrees = 180.0 / M_PI;
        state.fov = statusDegrees(camera->fieldOfView(true));
        // With x as the first argument the angle is measured from the y axis towards x: (0, 1, 0)
        // gives 0 and (1, 0, 0) gives 90.
        state.heading = statusDegrees(std::atan2(drawn.x, drawn.y) * toDegrees);
        state.elevation = statusDegrees(std::atan2(drawn.z, horizontal) * toDegrees);
    }
    state.tooltip = guiManager()->tooltipText();
    // Uses the playing and animating facts gathered above, so it has to come after them. One held
    // button or key, moving value or waiting tooltip is enough to make it false.
    bool settled = !state.playing && form.dragButtons == 0 && smoothedValuesSettled() && !state.animating &&
                   !guiManager()->tooltip.pending() &&
                   !overlayButtonHeld() && !form.keys.held();
    // While the faces' mip chains are still being uploaded, the frame on screen is not the final one.
    reporter.frameTick(drawn, frameIsCurrent && !state.chains, settled, form.ticksAtRest >= TorbMain::restTicksBeforeTrim);
}
