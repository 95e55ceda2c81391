// The SDL message loop: waits with SDL_WaitEventTimeout until the next event or the next due
// timer, so that every handler, timers included, runs on this one thread.
#include "platform/desktop/application.h"
#include "platform/keys.h"
#include <SDL.h>
#include <dlfcn.h>
#include <langinfo.h>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "core/widepath.h"
#include "platform/desktop/desktopscale.h"
#include "platform/desktop/displayconnection.h"
#include "platform/desktop/filedialog.h"
#include "platform/fatalerror.h"
#include "platform/desktop/form.h"
#include "platform/desktop/glwindow.h"
#include "platform/desktop/messagebox.h"
#include "platform/stopsignal.h"
#include "platform/desktop/timer.h"

namespace platform {
namespace {

// Window and input events carry the id of their window; others have none.
unsigned windowIdOf(const SDL_Event& event) {
    switch (event.type) {
    case SDL_WINDOWEVENT: return event.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return event.key.windowID;
    case SDL_MOUSEMOTION: return event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return event.button.windowID;
    case SDL_MOUSEWHEEL: return event.wheel.windowID;
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPBEGIN:
    case SDL_DROPCOMPLETE: return event.drop.windowID;
    default: return 0;
    }
}

// How many queued events are handled before due timers get their turn.
const int eventsPerTurn = 256;
// Without input, SDL still reads the connection this often.
const uint32_t housekeepingMilliseconds = 1000;

}  // namespace

Application& application() {
    static Application instance;
    return instance;
}

void Application::initialize() {
    // Paths are UTF-8 text; only the character type category is set, so that number
    // formatting stays the C locale's.
    if (!std::setlocale(LC_CTYPE, "") || std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
    // SIGINT and SIGTERM close the viewer through its loop, in every state (see run and
    // whileBusy); SDL is told to leave the signals alone.
    installStopSignals();
    initVideo();
    readScale();
}

void Application::readScale() {
    DesktopScale desktop = scaleFromSettings(currentScaleSettings());
    Scale = desktop.scale;
    if (!desktop.problem.empty()) std::fprintf(stderr, "skylumen: %s\n", desktop.problem.c_str());
    // The dialog program's toolkit sizes its text by Xft.dpi or GDK_SCALE itself; a scale the
    // user chose for the viewer alone is passed on as the toolkit's text scale, so that the
    // error box's text matches the viewer's.
    if (desktop.source == "SKYLUMEN_SCALE" && !std::getenv("GDK_DPI_SCALE")) {
        const double textScale = Scale / (desktop.xftDpi > 0 ? desktop.xftDpi / 96 : 1);
        setenv("GDK_DPI_SCALE", std::to_string(textScale).c_str(), 1);
    }
}

void* Application::moduleHandle() const {
    static void* handle = dlopen(nullptr, RTLD_LAZY);
    return handle;
}

void Application::registerForm(Form* form) { forms.push_back(form); }

void Application::unregisterForm(Form* form) {
    forms.erase(std::remove(forms.begin(), forms.end(), form), forms.end());
    if (mainForm == form) mainForm = nullptr;
}

void Application::terminate(int code) {
    terminated = true;
    exitCode = code;
}

void Application::showError(const std::string& message) {
    // A file name in the message may hold bytes that are not UTF-8, which the toolkit refuses.
    const std::string text = displayableText(message);
    if (OnErrorBoxOpen) OnErrorBoxOpen(text);
    showErrorBox(Title, text, mainForm ? mainForm->glWindow() : nullptr, [this] { whileModal(); });
    endModal();
    if (OnErrorBoxClosed) OnErrorBoxClosed();
}

void Application::whileModal() {
    waitedForModalWindow = true;
    pumpWhileWaiting(keyNone, true, false);
}

bool Application::whileBusy(int closeKey) { return pumpWhileWaiting(closeKey, false, false); }

bool Application::pumpWhileWaiting(int closeKey, bool modalWindow, bool modalWindowEnded) {
    SDL_PumpEvents();
    // Read after the events were taken from the display: an event among them that came after
    // the answer finds it said.
    const bool answered = modalWindow && (modalWindowEnded || helperAnswered());
    SDL_Event event;
    // A stop signal ends the modal window's wait (the dialog's wait ends the dialog itself) and
    // closes the viewer once it closed.
    if (stopSignal()) quitWhileModal = true;
    while (true) {
        // Once the viewer's window has the focus back from a modal window that was answered,
        // that window is going (the window manager gives the focus back as it goes) and what
        // follows in the queue was typed for the viewer: it stays queued for the loop, and only
        // the window's own events are taken meanwhile. The focus given to the viewer while the
        // modal window is still up does not count: keys typed then are dropped.
        const bool keepInput = modalWindow && focusBackFromModal;
        int taken = keepInput ? SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT)
                              : SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (taken <= 0 && keepInput) taken = SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT);
        if (taken <= 0) break;
        if (event.type == SDL_QUIT) {
            // Asked to stop: the request waits until the modal window closed.
            quitWhileModal = true;
            continue;
        }
        if (event.type == SDL_KEYUP && closeKey != keyNone && translateKey(event.key.keysym.sym) == closeKey) {
            quitWhileModal = true;
            continue;
        }
        if (event.type != SDL_WINDOWEVENT) continue;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (answered && mainForm && mainForm->glWindow() && event.window.windowID == mainForm->glWindow()->id())
                focusBackFromModal = true;
            dispatchSafely(&event);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_SHOWN:
            dispatchSafely(&event);
            break;
        default:
            break;
        }
    }
    return quitWhileModal;
}

void Application::endModal() {
    // Input that reached the window while the modal window was up, or while work held the
    // loop, is dropped; what came after the focus returned from a closed modal window stays.
    if (waitedForModalWindow) {
        // The modal window has ended: input after the focus came back stays queued.
        if (!focusBackFromModal) pumpWhileWaiting(keyNone, true, true);
    } else {
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
    }
    focusBackFromModal = false;
    waitedForModalWindow = false;
    // The viewer's window takes the keyboard focus back when the window manager has not given
    // it yet, so that the next key goes to the viewer, not to the desktop.
    if (mainForm && mainForm->glWindow() && mainForm->Visible()) {
        SDL_Window* window = static_cast<SDL_Window*>(mainForm->glWindow()->nativeHandle());
        if (SDL_GetKeyboardFocus() != window) SDL_RaiseWindow(window);
    }
    if (OnModalEnded) OnModalEnded();
    if (quitWhileModal) {
        quitWhileModal = false;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
}

void Application::showException(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const FatalError& fatal) {
        showError(fatal.what());
        terminate(1);
    } catch (const std::exception& exception) {
        showError(exception.what());
    } catch (...) {
        showError("An unknown error occurred.");
    }
}

void Application::dispatchNativeEvent(const void* nativeEvent) {
    const SDL_Event& event = *static_cast<const SDL_Event*>(nativeEvent);
    if (event.type == SDL_QUIT) {
        // The last window went away or the process was asked to stop: close as the user would.
        if (mainForm) mainForm->close();
        else terminate();
        return;
    }
    unsigned id = windowIdOf(event);
    if (id == 0) return;
    for (Form* form : forms)
        if (form->nativeId() == id) {
            form->handleNativeEvent(&event);
            return;
        }
}

void Application::dispatchSafely(const void* nativeEvent) {
    // SDL hands the dropped path over to the receiver, which frees it whatever the handler does.
    const SDL_Event& event = *static_cast<const SDL_Event*>(nativeEvent);
    struct DroppedPath {
        char* text;
        ~DroppedPath() { SDL_free(text); }
    } dropped{(event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT) ? event.drop.file : nullptr};
    try {
        dispatchNativeEvent(nativeEvent);
    } catch (...) {
        showException(std::current_exception());
    }
}

void Application::run() {
    if (mainForm) {
        try {
            mainForm->show();
        } catch (...) {
            showException(std::current_exception());
        }
    }
    auto onTimerError = [this](std::exception_ptr error) { showException(error); };
    DisplayConnection connection;
    // The window whose connection was last tried: a window that has none (another display
    // system than X) is not asked again on every turn.
    unsigned triedWindow = 0;
    uint32_t lastPump = Timer::now();
    while (!terminated) {
        if (stopSignal()) {
            // Asked to stop by a signal: close as the user would, so that everything is
            // cleaned up on the ordinary way out.
            if (mainForm) mainForm->close();
            if (!terminated) terminate();
            break;
        }
        int wait = Timer::eventWaitMilliseconds(Timer::now());
        if (!connection.attached() && mainForm && mainForm->nativeId() != triedWindow) {
            triedWindow = mainForm->nativeId();
            connection.attach(triedWindow);
        }
        SDL_Event event;
        if (connection.attached()) {
            bool input = connection.eventsQueued() || connection.waitForInput(wait, stopSignalDescriptor());
            // SDL also does housekeeping when it reads events (keeping the screen saver off,
            // focus changes): it reads at least once a second even without input.
            uint32_t now = Timer::now();
            if (input || now - lastPump >= housekeepingMilliseconds) {
                DisplayConnection::readEvents();
                lastPump = now;
            }
            for (int handled = 0; handled < eventsPerTurn && !terminated &&
                                  SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
                 ++handled)
                dispatchSafely(&event);
        } else {
            bool received = wait < 0 ? SDL_WaitEvent(&event) != 0 : SDL_WaitEventTimeout(&event, wait) != 0;
            if (received) {
                dispatchSafely(&event);
                for (int handled = 1; handled < eventsPerTurn && !terminated && SDL_PollEvent(&event); ++handled)
                    dispatchSafely(&event);
            }
        }
        if (!terminated) Timer::fireDueTimers(Timer::now(), onTimerError);
    }
}

}  // namespace platform
