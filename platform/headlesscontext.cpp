// The surfaceless EGL context: no window, no X server; the caller draws into its own
// framebuffer object, since the context has no default framebuffer.
#include "platform/headlesscontext.h"
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <cstdio>
#include <stdexcept>

namespace platform {

namespace {

std::string eglErrorText(const char* step) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", unsigned(eglGetError()));
    return std::string("headless OpenGL: ") + step + " failed (EGL error " + code + ")";
}

}  // namespace

HeadlessContext::HeadlessContext() {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) throw std::runtime_error("headless OpenGL: EGL lacks eglGetPlatformDisplayEXT");
    EGLDisplay eglDisplay = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (eglDisplay == EGL_NO_DISPLAY) throw std::runtime_error(eglErrorText("opening the surfaceless display"));
    EGLint major = 0, minor = 0;
    if (!eglInitialize(eglDisplay, &major, &minor)) throw std::runtime_error(eglErrorText("eglInitialize"));
    display = eglDisplay;
    try {
        if (!eglBindAPI(EGL_OPENGL_API)) throw std::runtime_error(eglErrorText("eglBindAPI(OpenGL)"));
        const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                           EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        // Surfaceless contexts need no surface of the config; any OpenGL config will do, and
        // some drivers offer one only without the pbuffer bit.
        if (!eglChooseConfig(eglDisplay, configAttributes, &config, 1, &count) || count == 0) {
            const EGLint anyOpenGL[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
            if (!eglChooseConfig(eglDisplay, anyOpenGL, &config, 1, &count) || count == 0) config = nullptr;
        }
        const EGLint contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                            EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
        EGLContext eglContext = eglCreateContext(eglDisplay, config, EGL_NO_CONTEXT, contextAttributes);
        if (eglContext == EGL_NO_CONTEXT) throw std::runtime_error(eglErrorText("creating a compatibility context"));
        context = eglContext;
        if (!eglMakeCurrent(eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, eglContext))
            throw std::runtime_error(eglErrorText("making the context current"));
    } catch (...) {
        if (context) eglDestroyContext(eglDisplay, context);
        eglTerminate(eglDisplay);
        throw;
    }
}

HeadlessContext::~HeadlessContext() {
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    eglTerminate(display);
}

void* HeadlessContext::procAddress(const char* name) const {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

}  // namespace platform
