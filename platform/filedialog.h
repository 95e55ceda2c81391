// The file-open dialog: modal, with a filter list, giving the chosen file's full path.
#pragma once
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

    // Runs the dialog in the working directory and waits for the user. True with FileName set
    // when a file was chosen, false when cancelled. Throws std::runtime_error when no dialog
    // can be shown.
    bool Execute();
};

}  // namespace platform
