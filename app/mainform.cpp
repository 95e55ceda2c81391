// The main window: its form, the start sequence, the frame routine, mouse routing, the window
// commands (open, full screen, close) and the close sequence.
#include "app/mainform.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <stdexcept>
#include "app/controlbar.h"
#include "app/facefilterswitch.h"
#include "app/framesignature.h"
#include "app/paintablepanel.h"
#include "app/sharedglobals.h"
#include "app/statusreport.h"
#include "camera/camera.h"
#include "camera/toolarrow.h"
#include "camera/toolmanager.h"
#include "core/text.h"
#include "core/valueinertia.h"
#include "core/widepath.h"
#include "document/simpleproject.h"
#include "document/universe.h"
#include "gl/myopengl.h"
#include "gl/rendercontext.h"
#include "gl/viewparameters.h"
#include "materials/faceupload.h"
#include "materials/materialmanager.h"
#include "platform/desktop/application.h"
#include "platform/fatalerror.h"
#include "platform/formresource.h"
#include "platform/desktop/glwindow.h"
#include "platform/keys.h"
#include "platform/memorypolicy.h"
#include "platform/tempdir.h"
#include "sgui/sgui.h"

TorbMain* orbMain = nullptr;

namespace {

const char* const formName = "orbMain";

platform::BorderStyle borderStyleNamed(const std::string& name) {
    if (name == "bsNone") return platform::bsNone;
    if (name == "bsSingle") return platform::bsSingle;
    if (name == "bsDialog") return platform::bsDialog;
    if (name == "bsToolWindow") return platform::bsToolWindow;
    if (name == "bsSizeToolWin") return platform::bsSizeToolWin;
    return platform::bsSizeable;
}

const platform::FormResource& resource() { return platform::FormResource::embedded(); }

ITool* activeTool() { return toolManager()->activeTool; }

// An environment variable set to "1".
bool environmentFlag(const char* name) {
    const char* value = std::getenv(name);
    return value && std::strcmp(value, "1") == 0;
}

}  // namespace

TorbMain::TorbMain()
    : platform::Form(resource().text(formName, "Caption", applicationTitle),
                     resource().number(formName, "ClientWidth", 829), resource().number(formName, "ClientHeight", 593)),
      opening([this] { redrawNeeded = true; }, [this] { renderFrame(); }),
      opener(opening, {[this](const std::string& caption) { setCaption(caption); }, [this] { requestRepaint(); }}) {
    orbMain = this;
    makeToolManager([] { return universe()->camera; });
    drawEveryTick = environmentFlag("SKYLUMEN_DRAW_EVERY_TICK");
    exitAfterFirstPanoramaFrame = environmentFlag("SKYLUMEN_EXIT_AFTER_FIRST_PANORAMA_FRAME");
    opener.faceFiltering = faceFilteringFromEnvironment();
    loadComponentsFromResource();
    FormCreate();
    fullScreen = false;
    glOwner()->resetFrameClock();
}

TorbMain::~TorbMain() {
    FormDestroy();
    // The drawing window goes with the form: its context is deleted first, and the GL owner,
    // which outlives every window, must not keep pointing at either.
    TMyOpenGL* gl = glOwner();
    if (glWindow && gl->window == glWindow) {
        gl->releaseContext();
        gl->attachWindow(nullptr);
        gl->contextReady = false;
    }
    delete panel;
    panel = nullptr;
    if (orbMain == this) orbMain = nullptr;
}

void TorbMain::loadComponentsFromResource() {
    const platform::FormResource& form = resource();
    setBorderStyle(borderStyleNamed(form.text(formName, "BorderStyle", "bsSizeable")));
    setMinimumSize(form.number(formName, "MinWidth", 0), form.number(formName, "MinHeight", 0));

    fscrToggle.ShortCut = form.number("fscrToggle", "ShortCut", 0);
    fscrToggle.OnExecute = [this] { fscrToggleExecute(); };
    openCube.ShortCut = form.number("openCube", "ShortCut", 0);
    openCube.OnExecute = [this] { openCubeExecute(); };
    addAction(&fscrToggle);
    addAction(&openCube);

    OpenDialog1.Filter = form.text("OpenDialog1", "Filter", "");

    RefreshTimer.setInterval(unsigned(form.number("RefreshTimer", "Interval", 1000)));
    RefreshTimer.setEnabled(form.number("RefreshTimer", "Enabled", 1) != 0);
    RefreshTimer.OnTimer = [this] { RefreshTimerTimer(); };

    OnActivate = [this] { FormActivate(); };
    OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
    OnClose = [this] { FormClose(); };
    OnKeyUp = [this](int& key, int shift) { FormKeyUp(key, shift); };
    OnKeyDown = [this](int& key, int shift) { FormKeyDown(key, shift); };
    OnDeactivate = [this] { FormDeactivate(); };
    OnDropFile = [this](const std::string& path) { FormDropFile(path); };
    OnMouseWheel = [this](int shift, int delta, int x, int y) { FormMouseWheel(shift, delta, x, y); };
    OnPaint = [this] { FormPaint(); };
    OnResize = [this] { FormResize(); };
}

void TorbMain::FormCreate() {
    glWindow = nullptr;
    panel = new TPaintablePanel(this, [this](TPaintablePanel*) { renderFrame(); });
    panel->Color = 0x808080;
    panel->OnMouseDown = [this](platform::MouseButton button, int shift, int x, int y) { ViewMouseDown(button, shift, x, y); };
    panel->OnMouseMove = [this](int shift, int x, int y) { ViewMouseMove(shift, x, y); };
    panel->OnMouseUp = [this](platform::MouseButton button, int shift, int x, int y) { ViewMouseUp(button, shift, x, y); };
    panel->OnResize = [this] { ViewResize(); };
    applyViewSize(Width(), Height());
}

void TorbMain::FormActivate() {
    // Desktops report activation again after every focus change; the start sequence runs once.
    if (started) return;
    started = true;
    panel->setVisible(true);
    if (!glWindow) setUpGL();
    requestRepaint();
    glOwner()->clearInFrame();

    // A panorama that fails to load does not keep the window from working: the error is
    // shown and the viewer goes on with an empty scene and the control bar open.
    if (opener.openAtStart(startPath, startFile, std::move(startDecoding))) sharedGlobals()->barShown = false;
    buildControlBar(this);
    // The first frame is drawn now rather than at the next tick.
    redrawNeeded = true;
    renderFrame();
}

void TorbMain::setUpGL() {
    TMyOpenGL* gl = glOwner();
    gl->releaseContext();
    glWindow = panel->windowHandle();
    gl->attachWindow(glWindow);
    gl->createContext();
    redrawNeeded = true;
    // Without a context nothing can ever be drawn: say so instead of showing a dead window.
    if (!gl->contextReady) throw platform::FatalError("Cannot create an OpenGL context: " + gl->contextError);
    materialManager().reloadTextures();
}

void TorbMain::renderFrame() {
    TMyOpenGL* gl = glOwner();
    TRenderContext context(0, viewParameters());
    gl->startFrameClock();
    if (sharedGlobals()->playing) universe()->camera->rotate(float(50.0f * gl->elapsedSeconds()), 0);
    keys.drive();
    TValueInertia::tickAll(gl->elapsedSeconds());
    // An empty view says how to fill it, until a panorama shows.
    bool hasPanorama = universe()->project && universe()->project->hasPanorama();
    guiManager()->hint = opening.busy() ? opening.text() : hasPanorama ? std::string() : std::string(emptyViewHint);
    // Every step above runs on every tick, so time, smoothing and animations go on exactly as
    // they would; only a frame identical to the one on screen is not drawn again. The clock
    // is closed as the swap would close it, so the next tick measures from this one.
    std::string signature = frameSignature();
    if (!redrawNeeded && !drawEveryTick && signature == drawnSignature) {
        gl->stopFrameClock();
        // At rest, the chains of the faces on screen are uploaded a slice per tick, and then
        // the panorama decoded ahead becomes textures the same way, so that a step to it only
        // adopts them.
        if (hasPanorama && materialManager().faceChainsPending()) {
            if (materialManager().advanceFaceChains(FaceUpload::sliceBytes)) redrawNeeded = true;
            ticksAtRest = 0;
        } else if (hasPanorama && !opening.busy() && universe()->currentProject()->makeTextureAhead()) {
            ticksAtRest = 0;
        }
        // After a little more than a second at rest, what the activity before freed (a
        // loaded panorama's file and decode buffers, the driver's work for other sizes) goes
        // back to the system, so a long session does not keep it resident.
        // Not on the load path itself: the pages would be faulted in again at once.
        if (ticksAtRest < restTicksBeforeTrim && ++ticksAtRest == restTicksBeforeTrim) platform::returnFreeHeapToSystem();
        reportFrameTick(*this, false, true);
        return;
    }
    ticksAtRest = 0;
    gl->clear(0);
    universe()->render(&context);
    if (panel->Enabled) {
        gl->swap();
        drawnSignature = std::move(signature);
        redrawNeeded = false;
        reportFrameTick(*this, true, true);
        if (exitAfterFirstPanoramaFrame && hasPanorama) {
            reportFirstPanoramaFrameAndClose();
            return;
        }
        // A panorama is opened with the base levels of its faces only, so that its first frame
        // comes soon; with that frame on screen the mip chains are uploaded a slice per tick,
        // and the tick after the last slice draws the faces with them.
        if (hasPanorama && materialManager().faceChainsPending()) {
            if (materialManager().advanceFaceChains(FaceUpload::sliceBytes)) redrawNeeded = true;
        }
        // The panorama the next step opens is decoded meanwhile, in time nothing else wants.
        else if (hasPanorama && opener.decodingAheadDue() && !opening.busy()) opener.decodeAheadIfDue();
    } else {
        reportFrameTick(*this, false, false);
    }
}

void TorbMain::reportFirstPanoramaFrameAndClose() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("first panorama frame at %.6f\n", double(now.tv_sec) + double(now.tv_nsec) * 1e-9);
    std::fflush(stdout);
    exitAfterFirstPanoramaFrame = false;
    close();
}

void TorbMain::requestRepaint() {
    if (!glOwner()->isInFrame() && !RefreshTimer.Enabled()) {
        redrawNeeded = true;
        panel->Paint();
    }
}

void TorbMain::applyViewSize(int width, int height) {
    redrawNeeded = true;
    glOwner()->setViewport(width, height);
    guiManager()->resize(width, height);
    viewParameters()->pixelWidth = width;
    viewParameters()->pixelHeight = height;
}

void TorbMain::ViewResize() { applyViewSize(panel->Width(), panel->Height()); }

void TorbMain::FormResize() {
    // The frame of the new size is drawn at once, in the turn that reported the size: until
    // it is, the window shows what the X server left in the new part (no background, see
    // platform/glwindow.cpp) or a stretched old frame. Waiting for the resizing to pause would
    // leave that on screen all through a drag of the window's edge.
    redrawNeeded = true;
    renderFrame();
}

void TorbMain::RefreshTimerTimer() { panel->Paint(); }

void TorbMain::FormPaint() {
    // The window was exposed: what was on screen may be gone.
    redrawNeeded = true;
    renderFrame();
}

void TorbMain::fscrToggleExecute() {
    if (fullScreen) {
        setBorderStyle(platform::bsSizeable);
        setWindowState(platform::wsNormal);
    } else {
        setBorderStyle(platform::bsNone);
        setWindowState(platform::wsMaximized);
    }
    fullScreen = !fullScreen;
}

void TorbMain::openCubeExecute() {
    RefreshTimer.setEnabled(false);
    bool wasFullScreen = fullScreen;
    if (wasFullScreen) {
        setBorderStyle(platform::bsSingle);
        sendToBack();
    }
    // Whatever the dialog raises, the timer and the full-screen state are put back before the
    // error is shown; the chosen file then opens the way every panorama opens.
    std::exception_ptr failure;
    bool chosen = false;
    try {
        chosen = runOpenDialog();
    } catch (...) {
        failure = std::current_exception();
    }
    if (wasFullScreen) {
        fscrToggleExecute();
        fscrToggleExecute();
    }
    RefreshTimer.setEnabled(true);
    requestRepaint();
    if (failure) showLoadFailure(failure);
    if (chosen) opener.openFile(OpenDialog1.FileName);
}

bool TorbMain::runOpenDialog() {
    // The dialog belongs to the viewer's window; while it is open the window keeps painting
    // and drops its input (platform::Application::whileModal).
    OpenDialog1.Parent = glWindow ? glWindow->x11Window() : 0;
    // It starts in the folder of the panorama shown (or of the folder argument).
    OpenDialog1.InitialFolder = opener.dialogFolder();
    OpenDialog1.WhileWaiting = [] { platform::application().whileModal(); };
    struct EndModal {
        ~EndModal() { platform::application().endModal(); }
    } endModal;
    return runReportedDialog([this] { return OpenDialog1.Execute(); });
}

void TorbMain::ViewMouseDown(platform::MouseButton button, int shift, int x, int y) {
    (void)shift;
    viewerStatus().inputHandled();
    panel->setFocus();
    downX = lastX = x;
    downY = lastY = y;
    switch (button) {
    case platform::mbLeft:
        if (guiManager()->mouseMove(x, y)) {
            guiManager()->fireEvent(SGE_MouseDown);
            return;
        }
        dragButtons |= 1;
        if (ITool* tool = activeTool()) tool->leftDown(x, y);
        break;
    case platform::mbRight:
        dragButtons |= 2;
        if (ITool* tool = activeTool()) tool->rightDown(x, y);
        break;
    case platform::mbMiddle:
        dragButtons |= 4;
        break;
    }
}

void TorbMain::ViewMouseMove(int shift, int x, int y) {
    processPendingKeysAndPaints();
    // A key handled just now may have closed the window.
    if (platform::application().Terminated()) return;
    int modifiers = ((shift & platform::ssShift) ? 1 : 0) + ((shift & platform::ssCtrl) ? 2 : 0) +
                    ((shift & platform::ssAlt) ? 4 : 0);
    int dx = x - lastX;
    int dy = y - lastY;
    // One drag a move, whichever buttons are held: the tool reads them from the mask, and two
    // buttons held together must not move the view twice as far.
    const bool dragged = (dragButtons & 7) != 0;
    ITool* tool = activeTool();
    if (dragged) {
        if (tool) tool->drag(x, y, dx, dy, modifiers, dragButtons);
    } else {
        guiManager()->mouseMove(x, y);
        if (tool) tool->hover(x, y);
    }
    lastX = x;
    lastY = y;
    if (dragged) requestRepaint();
}

void TorbMain::ViewMouseUp(platform::MouseButton button, int shift, int x, int y) {
    (void)shift;
    viewerStatus().inputHandled();
    bool click = std::abs(downX - x) <= 3 && std::abs(downY - y) <= 3;
    ITool* tool = activeTool();
    switch (button) {
    case platform::mbLeft:
        dragButtons &= ~1;
        if (guiManager()->mouseMove(x, y)) guiManager()->fireEvent(SGE_MouseUp);
        if (click) {
            if (guiManager()->mouseMove(x, y)) {
                guiManager()->click();
            } else {
                // The empty view's hint says a click on it opens a panorama; elsewhere a click
                // folds or unfolds the control bar.
                bool onHint = guiManager()->hint == emptyViewHint && guiManager()->hintContains(x, y);
                if (!onHint) guiManager()->fireEvent(SGE_BackgroundClick);
                if (tool) tool->buttonUp(x, y, 1);
                if (onHint) {
                    lastX = x;
                    lastY = y;
                    openCubeExecute();
                    return;
                }
            }
        }
        break;
    case platform::mbRight:
        if (click) guiManager()->fireEvent(SGE_BackgroundClick);
        dragButtons &= ~2;
        if (tool) tool->buttonUp(x, y, 2);
        break;
    case platform::mbMiddle:
        dragButtons &= ~4;
        break;
    }
    lastX = x;
    lastY = y;
    requestRepaint();
}

void TorbMain::FormMouseWheel(int shift, int wheelDelta, int x, int y) {
    (void)shift;
    (void)x;
    (void)y;
    viewerStatus().inputHandled();
    if (ITool* tool = activeTool()) tool->wheel(wheelDelta > 0 ? 20 : wheelDelta < 0 ? -20 : 0);
}

void TorbMain::FormKeyUp(int& key, int shift) {
    (void)shift;
    viewerStatus().inputHandled();
    keys.release(key);
    if (key == platform::keyEscape) close();
}

void TorbMain::FormCloseQuery(bool& canClose) {
    glOwner()->clearInFrame();
    if (fullScreen) fscrToggleExecute();
    canClose = true;
}

void TorbMain::FormClose() {
    destroyUniverse();
    // The project's face files are gone with it; the private directory that held them goes too.
    platform::removePrivateTempDir();
    platform::application().terminate();
}

void TorbMain::FormDestroy() { destroyUniverse(); }

bool onOpenButton(int x, int y) {
    (void)x;
    (void)y;
    orbMain->openCubeExecute();
    if (sharedGlobals()->barShown) guiManager()->fireEvent(SGE_BackgroundClick);
    return true;
}

bool onFullScreenButton(int x, int y) {
    (void)x;
    (void)y;
    orbMain->fscrToggleExecute();
    return true;
}

bool onCloseButton(int x, int y) {
    (void)x;
    (void)y;
    orbMain->close();
    return true;
}

void TorbMain::FormKeyDown(int& key, int shift) {
    // Counted on the press as well as the release: a step opens the next panorama at once, and
    // the release that comes while it opens is dropped with the rest of that input.
    viewerStatus().inputHandled();
    switch (keys.press(key, shift)) {
    case ViewKeys::StepNext: opener.step(1); break;
    case ViewKeys::StepPrevious: opener.step(-1); break;
    case ViewKeys::StartView:
        if (TCamera* camera = universe()->camera) camera->toStartView();
        requestRepaint();
        break;
    case ViewKeys::Hold: requestRepaint(); break;
    case ViewKeys::None: break;
    }
}

void TorbMain::FormDeactivate() {
    // Without the focus no release will come: a held key must not turn the view for ever.
    keys.forget();
}

void TorbMain::FormDropFile(const std::string& path) {
    viewerStatus().inputHandled();
    opener.openPath(path);
}
