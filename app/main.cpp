// The process entry: starts the platform, makes the main window and runs the message loop.
#include <exception>
#include "app/mainform.h"
#include "app/sharedglobals.h"
#include "app/statusreport.h"
#include "platform/application.h"
#include "platform/fatalerror.h"
#include "platform/floatingpoint.h"

int main() {
    // The command line is not read: the start-up panorama comes from the working directory.
    platform::Application& application = platform::application();
    application.Title = applicationTitle;
    // With SKYLUMEN_STATUS_FILE set, the status file says when an error box is open.
    application.OnErrorBoxOpen = [](const std::string& text) { viewerStatus().errorBoxShown(text); };
    application.OnErrorBoxClosed = [] { viewerStatus().errorBoxClosed(); };
    try {
        // Opens the display and loads the OpenGL library before any pixel-format call.
        application.initialize();
        platform::maskFloatingPointExceptions();
        sharedGlobals()->instance = application.moduleHandle();
        new TorbMain();
        application.setMainForm(orbMain);
        application.run();
        delete orbMain;
        return application.ExitCode();
    } catch (...) {
        // What escapes the loop itself is shown like any other error; only a failure that
        // leaves the program without a display or OpenGL ends it with a non-zero status.
        std::exception_ptr failure = std::current_exception();
        application.showException(failure);
        return application.ExitCode();
    }
}
