// The viewer's own texts that more than one unit shows: the title, the caption after an open,
// and the empty view's hint.
#pragma once
#include <string>

// The application title, and the caption prefix after a panorama was opened.
extern const char* const applicationTitle;
// Drawn in the view while no panorama is shown; a click on it opens the open dialog.
extern const char* const emptyViewHint;

// The caption after a panorama was opened from `name`, which is shown with the bytes that are
// not UTF-8 and the control characters escaped (core/widepath.h).
std::string panoramaCaption(const std::string& name);
