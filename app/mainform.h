// The main window: turns the platform's events into calls on the other subsystems.
#pragma once
#include <exception>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include "app/folderbrowser.h"
#include "document/panoramaprefetch.h"
#include "materials/materialmanager.h"
#include "platform/action.h"
#include "platform/desktop/filedialog.h"
#include "platform/desktop/form.h"
#include "platform/desktop/timer.h"

class SimpleProject;
class TPaintablePanel;
namespace platform { class GLWindow; }

class TorbMain : public platform::Form {
public:
    // Loads the form resource, runs FormCreate, then resets the frame clock. Sets orbMain.
    TorbMain();
    ~TorbMain() override;

    // Draws a frame now if neither a frame is being drawn nor the refresh timer will draw one.
    void requestRepaint();
    // Makes a new drawing size effective: viewport, overlay layout and view parameters.
    void applyViewSize(int width, int height);
    // Sets up OpenGL on the panel's window; throws FatalError when no context can be made.
    void setUpGL();
    // One frame: baseline state, clock, automatic rotation, smoothed values, clear, scene, swap.
    void renderFrame();

    void FormCreate();
    void FormActivate();
    void FormCloseQuery(bool& canClose);
    void FormClose();
    void FormDestroy();
    void FormKeyUp(int& key, int shift);
    void FormMouseWheel(int shift, int wheelDelta, int x, int y);
    void FormPaint();
    void FormResize();
    void RefreshTimerTimer();
    void fscrToggleExecute();
    void openCubeExecute();
    void ViewMouseDown(platform::MouseButton button, int shift, int x, int y);
    void ViewMouseMove(int shift, int x, int y);
    void ViewMouseUp(platform::MouseButton button, int shift, int x, int y);
    void ViewResize();

    platform::Action fscrToggle;
    platform::Action openCube;
    platform::OpenDialog OpenDialog1;
    platform::Timer RefreshTimer;

    bool fullScreen = false;
    platform::GLWindow* glWindow = nullptr;
    int dragButtons = 0;
    int lastX = 0;
    int lastY = 0;
    int downX = 0;
    int downY = 0;
    TPaintablePanel* panel = nullptr;
    // The start sequence has run: it runs once however often the platform reports activation.
    bool started = false;
    // The next frame is drawn even if it looks like the one on screen (exposure, new size,
    // new context, explicit repaint).
    bool redrawNeeded = true;
    // The frame signature of the picture on screen (see app/framesignature.h).
    std::string drawnSignature;
    // Ticks in a row without a drawn frame since the last one drawn; at restTicksBeforeTrim
    // the free heap is given back (once per rest).
    int ticksAtRest = 0;
    static constexpr int restTicksBeforeTrim = 100;
    // SKYLUMEN_DRAW_EVERY_TICK=1: draw on every tick even when nothing changed (the reference
    // that the idle test compares with).
    bool drawEveryTick = false;
    // SKYLUMEN_EXIT_AFTER_FIRST_PANORAMA_FRAME=1: right after the first swapped frame that
    // shows a panorama, print "first panorama frame at S" (S: CLOCK_MONOTONIC seconds) on
    // standard output and close the window (the start-up benchmark).
    bool exitAfterFirstPanoramaFrame = false;
    // How the faces of every panorama opened are filtered: the default unless the test switch
    // SKYLUMEN_FACE_FILTER says otherwise (app/facefilterswitch.h).
    FaceFiltering faceFiltering;

    // Opening by path, by drop and by stepping through the folder (app/panoramaopening.cpp).
    // The file or folder named on the command line, opened by the start sequence instead of
    // the working directory's first panorama; empty for none.
    std::string startPath;
    // The decoding of that panorama's first faces, begun before the window existed (see
    // SimpleProject::decodeAtStart); handed to the project by the start sequence.
    std::unique_ptr<PanoramaPrefetch> startDecoding;
    FolderBrowser browser;
    // Opens a .skl file, or a folder's first one; a failure is shown in the error box.
    bool openPanoramaPath(const std::string& path);
    // Loads one file as the open command does and moves the view to its start; false when it
    // failed (and the error box was shown).
    bool loadPanoramaFile(const std::string& file);
    // Opens the next (direction > 0) or previous panorama of the browsed folder.
    void stepPanorama(int direction);
    // The direction of the last step (next when none): the panorama decoded ahead lies that way.
    int lastStepDirection = 1;
    // A panorama was opened and the one after it is still to be decoded ahead, once the opened
    // one is on screen with its mip chains.
    bool prefetchDue = false;
    // Starts decoding the panorama the next step in lastStepDirection would open, in the
    // background (document/panoramaprefetch.h); nothing when the folder holds no other.
    void prefetchNextPanorama();
    void FormDropFile(const std::string& path);

    // The keyboard beyond the actions' shortcuts (app/viewkeys.cpp).
    void FormKeyDown(int& key, int shift);
    void keyReleased(int key);
    void FormDeactivate();
    // Keys believed held are released: after the focus went away or a modal window dropped
    // their releases.
    void forgetHeldKeys() { keysDown.clear(); }
    // An arrow or zoom key is held: its pad handler runs on every frame.
    bool keyHeld() const;
    void driveHeldKeys();
    // Keys pressed and not yet released; a key already in it is an automatic repeat.
    std::set<int> keysDown;

    // While a panorama opens and its faces are still being decoded: the progress drawn in the
    // view (empty for the first moments, so that a quick open shows none).
    std::string openingProgress;
    bool openingBusy = false;

private:
    void loadComponentsFromResource();
    // The scene's project, set to load with `faceFiltering`: every load goes through here.
    SimpleProject* projectForLoading();
    // Opens the panorama `path` in the scene's project (projectForLoading). While its faces are
    // decoded the window keeps painting and answering; a request to close meanwhile gives the
    // load up with OpeningGivenUp, and the close follows once the load has unwound. Otherwise
    // throws what the load throws.
    void loadWhileAnswering(const std::string& path);
    void whileOpening(int facesDone, double seconds);
    void endOpening();
    void reportFirstPanoramaFrameAndClose();
    // Runs the open dialog for the viewer's window; true when a file was chosen.
    bool runOpenDialog();
};

extern TorbMain* orbMain;

// A load given up because the viewer is to close; not an error to show.
struct OpeningGivenUp : std::runtime_error {
    OpeningGivenUp() : std::runtime_error("the panorama's opening was given up to close the viewer") {}
};

// Shows `failure` in the error box, unless it is an OpeningGivenUp.
void showLoadFailure(std::exception_ptr failure);

// The application title, and the caption prefix after a panorama was opened.
extern const char* const applicationTitle;
// Drawn in the view while no panorama is shown.
extern const char* const emptyViewHint;

// The caption after a panorama was opened from `name`.
std::string panoramaCaption(const std::string& name);

// The panorama file the start sequence opens for the command line's `startPath` (empty: the
// working directory's first panorama): that file, a folder's first panorama, or empty for none.
std::string panoramaOpenedAtStart(const std::string& startPath);

// The first "*.skl" entry of `directory` in natural order (app/folderbrowser.h; the extension
// matched without regard to case), or an empty text when there is none.
std::string firstPanoramaIn(const std::string& directory);

// Window commands offered to the control bar; the arguments are ignored, the result is true.
bool onOpenButton(int x, int y);
bool onFullScreenButton(int x, int y);
bool onCloseButton(int x, int y);
