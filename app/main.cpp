// The process entry: starts the platform, makes the main window and runs the message loop.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>
#include "app/commandline.h"
#include "app/mainform.h"
#include "app/sharedglobals.h"
#include "app/statusreport.h"
#include "document/simpleproject.h"
#include "platform/desktop/application.h"
#include "platform/fatalerror.h"
#include "platform/floatingpoint.h"
#include "platform/stopsignal.h"
#include "sgui/sgui_element.h"

int main(int argc, char** argv) {
    CommandLine commandLine = parseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    const std::string program = argc > 0 && argv[0][0] ? argv[0] : "skylumen";
    switch (commandLine.action) {
    case CommandLine::Help: std::fputs(usageText(program).c_str(), stdout); return 0;
    case CommandLine::Version: std::fputs(versionText().c_str(), stdout); return 0;
    case CommandLine::UsageError:
        std::fprintf(stderr, "%s: %s\n%s", program.c_str(), commandLine.error.c_str(), usageText(program).c_str());
        return 2;
    case CommandLine::Run: break;
    }
    // The first faces of the panorama the viewer opens are decoded while the display, the
    // window and the OpenGL context are made.
    const std::string startFile = panoramaOpenedAtStart(commandLine.path);
    std::unique_ptr<PanoramaPrefetch> startDecoding = SimpleProject::decodeAtStart(startFile);
    platform::Application& application = platform::application();
    application.Title = applicationTitle;
    // With SKYLUMEN_STATUS_FILE set, the status file says when an error box is open.
    application.OnErrorBoxOpen = [](const std::string& text) { viewerStatus().errorBoxShown(text); };
    application.OnErrorBoxClosed = [] { viewerStatus().errorBoxClosed(); };
    application.OnModalEnded = [] {
        if (orbMain) orbMain->keys.forget();
    };
    try {
        // Opens the display and loads the OpenGL library before any pixel-format call.
        application.initialize();
        // The overlay is laid out and drawn at the desktop's scale (the window's first size
        // follows it in the platform layer).
        TSimpleGUIElement::scale = application.Scale;
        viewerStatus().state().scale = application.Scale;
        platform::maskFloatingPointExceptions();
        sharedGlobals()->instance = application.moduleHandle();
        new TorbMain();
        orbMain->startPath = commandLine.path;
        orbMain->startFile = startFile;
        orbMain->startDecoding = std::move(startDecoding);
        application.setMainForm(orbMain);
        application.run();
        delete orbMain;
        // Closed by SIGINT or SIGTERM: the process ends by that signal, with nothing left behind.
        platform::endIfStopped();
        return application.ExitCode();
    } catch (...) {
        // What escapes the loop itself is shown like any other error; only a failure that
        // leaves the program without a display or OpenGL ends it with a non-zero status.
        std::exception_ptr failure = std::current_exception();
        application.showException(failure);
        platform::endIfStopped();
        return application.ExitCode();
    }
}
