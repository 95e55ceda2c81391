// The error box through the dialog program (platform/filedialog.cpp), so that it has the same
// toolkit, fonts and Unicode text as the open dialog.
#include "platform/desktop/messagebox.h"
#include <cstdio>
#include <exception>
#include "platform/desktop/filedialog.h"
#include "platform/desktop/glwindow.h"

namespace platform {

void showErrorBox(const std::string& title, const std::string& text, GLWindow* parent,
                  const std::function<void()>& whileWaiting) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    std::fflush(stderr);
    try {
        showHelperMessage(title, text, parent ? parent->x11Window() : 0, whileWaiting);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), error.what());
        std::fflush(stderr);
    }
}

}  // namespace platform
