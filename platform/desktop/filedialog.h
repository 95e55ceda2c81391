// The viewer's dialogs, run by the helper program (see platform/filedialog.cpp): the file-open
// dialog, modal, with a filter list, giving the chosen file's full path; and the error box.
#pragma once
#include <functional>
#include <string>

namespace platform {

class OpenDialog {
public:
    // Entries "caption|pattern|caption|pattern..."; a pattern may list several globs split by ';'.
    std::string Filter;
    std::string Title = "Open";
    // The chosen file's full path after Execute returned true.
    std::string FileName;
    // The dialog program; empty means "skylumen-open-dialog" found by helperProgramPath.
    std::string Program;
    // The folder the dialog starts in; empty for the working directory.
    std::string InitialFolder;
    // The X window the dialog is transient for and centred on; 0 for none.
    unsigned long Parent = 0;
    // Called over and over while the dialog is open (the viewer paints its window there).
    std::function<void()> WhileWaiting;

    // Runs the dialog in the working directory and waits for the user. True with FileName set
    // when a file was chosen, false when cancelled, or when a stop signal came (the dialog is
    // then ended: platform/stopsignal.h). Throws std::runtime_error when no dialog
    // can be shown.
    bool Execute();
};

// Shows `text` in the helper program's error box titled `title`, transient for the X window
// `parent` (0: none), and waits until it is closed, calling `whileWaiting` over and over.
// Returns early, the box ended, when a stop signal came. Throws std::runtime_error when no
// error box can be shown. `program` as OpenDialog::Program.
void showHelperMessage(const std::string& title, const std::string& text, unsigned long parent,
                       const std::function<void()>& whileWaiting, const std::string& program = std::string());

// Whether the helper program now running (the open dialog or the error box) has been answered:
// it says so before its window goes, so input that reaches the viewer afterwards was meant for
// the viewer. False when none runs.
bool helperAnswered();

}  // namespace platform
