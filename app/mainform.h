// The main window: turns the platform's events into calls on the other subsystems.
#pragma once
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include "app/captions.h"
#include "app/openingprogress.h"
#include "app/panoramaopener.h"
#include "app/viewkeys.h"
#include "document/panoramaprefetch.h"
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

    // The file or folder named on the command line, opened by the start sequence instead of
    // the working directory's first panorama; empty for none.
    std::string startPath;
    // The panorama file main found for it (panoramaOpenedAtStart), so that the start sequence
    // does not list the folder again; unset when main did not look.
    std::optional<std::string> startFile;
    // The decoding of that panorama's first faces, begun before the window existed (see
    // SimpleProject::decodeAtStart); handed to the opener by the start sequence.
    std::unique_ptr<PanoramaPrefetch> startDecoding;
    void FormDropFile(const std::string& path);
    void FormKeyDown(int& key, int shift);
    void FormDeactivate();

    // The opening that keeps the window answering (app/openingprogress.h).
    OpeningProgress opening;
    // The one open path, the folder steps and the decoding ahead (app/panoramaopener.h).
    PanoramaOpener opener;
    // The view keys held (app/viewkeys.h).
    ViewKeys keys;

private:
    void loadComponentsFromResource();
    void reportFirstPanoramaFrameAndClose();
    // Runs the open dialog for the viewer's window; true when a file was chosen.
    bool runOpenDialog();
};

extern TorbMain* orbMain;

// Window commands offered to the control bar; the arguments are ignored, the result is true.
bool onOpenButton(int x, int y);
bool onFullScreenButton(int x, int y);
bool onCloseButton(int x, int y);
