// The standard error box: the error text on standard error and in a modal error box.
#pragma once
#include <functional>
#include <string>

namespace platform {

class GLWindow;

// Prints `text` to standard error, then shows it in the dialog program's error box titled
// `title`, transient for and centred on `parent` (may be null), calling `whileWaiting` over
// and over until it is closed. Without a display or the dialog program only the standard
// error lines remain, the second saying why no box was shown.
void showErrorBox(const std::string& title, const std::string& text, GLWindow* parent,
                  const std::function<void()>& whileWaiting);

}  // namespace platform
