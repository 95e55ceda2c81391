// OpenGL entry points by name through EGL. With the vendor-neutral GL dispatch of Linux
// (libglvnd), the address EGL gives for an OpenGL function is a dispatch stub that calls the
// function of whichever context is current on the thread, so it serves the desktop's GLX
// windows as well as the headless EGL context.
#include "platform/glprocaddress.h"
#include <EGL/egl.h>

namespace platform {

void* glProcAddress(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

}  // namespace platform
