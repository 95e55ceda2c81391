// Looking up OpenGL entry points beyond version 1.1 by name, for the drawing code of every
// context the program makes (the desktop's windows and the headless one).
#pragma once

namespace platform {

// The address of the OpenGL function `name`, or null when the system has no such entry point.
// A non-null address says nothing about whether the current context supports the function:
// check its version or extension string first.
void* glProcAddress(const char* name);

}  // namespace platform
