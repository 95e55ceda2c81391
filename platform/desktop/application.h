// The application: start-up of the platform, the one message loop on the GUI thread (window
// events and timers), and the standard error box for exceptions that escape event handlers.
#pragma once
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace platform {

class Form;

class Application {
public:
    // Sets the character type locale to UTF-8, opens the display and loads the OpenGL
    // library. Throws FatalError when the display or the library cannot be opened.
    void initialize();
    // The program's own module.
    void* moduleHandle() const;

    // The application title: the title of error boxes.
    std::string Title;
    // The desktop's scale (platform/desktop/desktopscale.h), read by initialize(): forms open at their
    // design size times this, and the overlay is drawn at it. 1 until then.
    double Scale = 1;
    void setMainForm(Form* form) { mainForm = form; }
    Form* MainForm() const { return mainForm; }

    // Shows the main form, then handles window events and fires timers until terminate(), or
    // until SIGINT or SIGTERM (platform/stopsignal.h) closes the main form.
    // An exception that escapes a handler is shown in the error box and the loop goes on;
    // after a FatalError the loop ends with exit code 1.
    void run();
    void terminate(int exitCode = 0);
    bool Terminated() const { return terminated; }
    int ExitCode() const { return exitCode; }

    // The standard error box for `error`, as for an exception that escaped a handler.
    void showException(std::exception_ptr error);
    // Shows `text` with the bytes that are not UTF-8 and the control characters but line breaks
    // and tabs escaped (a file name may hold any bytes; the box and the status take UTF-8).
    void showError(const std::string& text);
    // Called with the text right before the error box opens, and right after it closed.
    std::function<void(const std::string& text)> OnErrorBoxOpen;
    std::function<void()> OnErrorBoxClosed;

    // While a modal window of the dialog program is open (the open dialog, the error box): the
    // forms' exposures and size changes are handled, so the viewer keeps painting, and all
    // other input is dropped, not queued for later.
    void whileModal();
    // While the viewer's own thread waits for work it has to finish first (the faces of a
    // panorama being decoded): as whileModal, and a request to close (the window manager's
    // close, a quit, or a release of `closeKey`) is kept until endModal passes it on. True
    // once such a request came.
    bool whileBusy(int closeKey);
    // When the modal window closed or the work ended: input that arrived meanwhile is dropped,
    // so nothing is replayed, but input that followed the focus back to the viewer's window
    // after a modal window closed is kept (a key pressed right after answering an error box);
    // the viewer's window takes the focus back if it does not have it, OnModalEnded is called,
    // and a kept request to close is passed on.
    void endModal();
    // The releases of keys held when the modal window opened were dropped with the rest: the
    // forms must forget what they believed held, or the next press of such a key looks like a
    // repeat.
    std::function<void()> OnModalEnded;

    // For the platform layer: the forms that receive events, and dispatching one event.
    void registerForm(Form* form);
    void unregisterForm(Form* form);
    void dispatchNativeEvent(const void* event);

private:
    void dispatchSafely(const void* event);
    bool pumpWhileWaiting(int closeKey, bool modalWindow, bool modalWindowEnded);
    void readScale();

    std::vector<Form*> forms;
    Form* mainForm = nullptr;
    bool terminated = false;
    int exitCode = 0;
    bool quitWhileModal = false;
    // The main window had the focus back while a modal window was waited for.
    bool focusBackFromModal = false;
    // whileModal was called since the last endModal.
    bool waitedForModalWindow = false;
};

Application& application();

}  // namespace platform
