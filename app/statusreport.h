// Where the viewer stands, written to a small file for the end-to-end tests: with
// SKYLUMEN_STATUS_FILE=path set, the viewer rewrites that file whenever one of the facts below
// changes, so a test can wait for "the panorama is shown and at rest" instead of guessing how
// long that takes. Without the variable nothing is written and every call returns at once.
//
// The file holds one "name=value" line per fact, in this order:
//   sequence=N      raised by one on every rewrite
//   frames=N        frames drawn (swapped) so far
//   input=N         mouse presses, releases and wheel steps on the view, and key presses and releases, handled
//   panorama=PATH   the file of the last panorama opened (empty before the first), with its bytes
//                   that are not UTF-8 and its control characters escaped (c\xe9.jpg, which the
//                   file holds as c\\xe9.jpg: see below; core/widepath.h)
//   shown=0|1       six faces are loaded
//   faded_in=0|1    shown, and the fade from black has reached full brightness
//   at_rest=0|1     the frame on screen shows the current state and nothing is about to change
//                   it: no smoothed value moving, no overlay animation, no held mouse or overlay
//                   button or arrow/zoom key, no automatic rotation, no dialog or error box, no
//                   tooltip about to appear
//   trimmed=0|1     at rest long enough that the heap freed before was given back
//   playing=0|1     the automatic rotation runs
//   animating=0|1   an overlay button is moving to a new place
//   opening=0|1     a panorama is being opened and the window answers meanwhile (an open that
//                   waited for its faces' decoding); never at rest then
//   opened_faces=N  faces of that panorama uploaded so far (0 when none is opening)
//   chains=0|1      the mip chains of the faces shown are still being uploaded, a slice per
//                   tick; never at rest then
//   prefetching=0|1 the panorama the next step would open is being decoded in the background
//                   (at idle priority, so not part of at_rest: on a busy machine it may wait long)
//   decoded_ahead=N faces of that panorama decoded so far (6 once it is all decoded)
//   prefetched=N    faces the last open took already decoded from that background decoding
//   dialog=0|1      the open dialog is running
//   error=0|1       the error box is open
//   error_text=T    its text (the last one shown; kept after it closed), escaped as the box shows it
//   width=N, height=N, full_screen=0|1   the drawing size and the full-screen flag
//   fov=F           the field of view drawn, in degrees (two decimals)
//   heading=F       the direction drawn, in degrees clockwise from the face ahead, -180 to 180
//   elevation=F     and in degrees above the horizon, -90 to 90
//   scale=F         the desktop's scale the window and the overlay are drawn at (two decimals)
//   tooltip=T       the text of the overlay's tooltip on screen, empty while none is
// Text values have "\" written as "\\" and line breaks as "\n". The file is written to a
// temporary name beside it and renamed, so a reader sees either the old or the new file.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

struct ViewerStatus {
    uint64_t frames = 0;
    uint64_t input = 0;
    std::string panorama;
    bool shown = false;
    bool fadedIn = false;
    bool atRest = false;
    bool trimmed = false;
    bool playing = false;
    bool animating = false;
    bool opening = false;
    int openedFaces = 0;
    bool chains = false;
    bool prefetching = false;
    int decodedAhead = 0;
    int prefetched = 0;
    bool dialog = false;
    bool error = false;
    std::string errorText;
    int width = 0;
    int height = 0;
    bool fullScreen = false;
    // Rounded to two decimals when they are set, so that a rewrite means a visible change.
    std::string fov;
    std::string heading;
    std::string elevation;
    double scale = 1;
    std::string tooltip;

    bool operator==(const ViewerStatus& other) const;
    bool operator!=(const ViewerStatus& other) const { return !(*this == other); }
};

// An angle as the file gives it: degrees with two decimals, never "-0.00".
std::string statusDegrees(double value);

// The file's text for `status` with sequence number `sequence`.
std::string formatViewerStatus(const ViewerStatus& status, uint64_t sequence);

// Writes `text` to a temporary file of a unique name (".status-XXXXXX", made with O_EXCL and
// O_NOFOLLOW) in the folder of `path` and renames it over `path`, so that a reader sees the old
// file or the new one whole and nothing is written through a link put in the way. Returns why it
// failed, naming `path`, or "" when it was written.
std::string writeStatusFile(const std::string& path, const std::string& text);

class StatusReporter {
public:
    // Writes to `path`; an empty path makes a reporter that never writes.
    explicit StatusReporter(std::string path);
    bool enabled() const { return !path.empty(); }
    uint64_t sequence() const { return written; }
    // The state as it stands now; change it, then publish().
    ViewerStatus& state() { return current; }
    // Rewrites the file when the state differs from the one last written. A failed write is
    // reported on standard error (once for each different reason) and tried again next time.
    void publish();

    // One frame routine tick: `drawn` tells whether a frame was swapped, `frameIsCurrent`
    // whether the picture on screen now shows the current state, `settled` whether nothing
    // would change it without input.
    void frameTick(bool drawn, bool frameIsCurrent, bool settled, bool trimmed);
    // Input reached the view: the picture may no longer be current until the next tick.
    void inputHandled();
    void panoramaOpened(const std::string& path);
    // Around a modal wait (the open dialog, the error box): nothing is at rest until a tick
    // after it has looked again.
    void dialogShown(bool open);
    // Around an open that keeps the window answering while its faces are decoded.
    void openingShown(bool opening);
    void openingProgress(int facesUploaded);
    void errorBoxShown(const std::string& text);
    void errorBoxClosed();

private:
    std::string path;
    ViewerStatus current;
    ViewerStatus last;
    uint64_t written = 0;
    std::string lastFailure;
};

// The process's reporter, made from SKYLUMEN_STATUS_FILE on the first call.
StatusReporter& viewerStatus();

// Runs `dialog` (which returns whether a file was chosen) with the status saying a dialog is
// open, also when it throws.
bool runReportedDialog(const std::function<bool()>& dialog);

class TorbMain;
// The frame routine's hook: gathers the window's state after one tick and publishes it.
// `drawn`: a frame was swapped; `frameIsCurrent`: the picture on screen shows the state as it
// is now (drawn this tick, or left as it was because nothing changed).
void reportFrameTick(const TorbMain& form, bool drawn, bool frameIsCurrent);
