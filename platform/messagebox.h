// The standard error box: the error text on standard error and in a modal message box.
#pragma once
#include <string>

namespace platform {

class GLWindow;

// Prints `text` to standard error, then shows it in a modal error box titled `title` above
// `parent` (may be null). Without a display only the standard error line remains.
void showErrorBox(const std::string& title, const std::string& text, GLWindow* parent);

}  // namespace platform
