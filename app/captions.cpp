// The viewer's shared texts: see app/captions.h.
#include "app/captions.h"
#include "core/widepath.h"

// Defines the shared texts once; the caption puts the escaped name in brackets, as in "Skylumen
// 2.0 [a.skl]".
const char* const applicationTitle = "Skylumen 2.0";
const char* const emptyViewHint = "Open a panorama: click here or press Ctrl+F1";

std::string panoramaCaption(const std::string& name) { return std::string(applicationTitle) + " [" + displayableName(name) + "]"; }
