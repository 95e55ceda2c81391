// The surfaceless EGL context: no window, no X server. It has no default framebuffer, so
// drawing goes into a HeadlessFramebuffer.
#include "platform/headlesscontext.h"
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <cstdio>
#include <stdexcept>

namespace platform {

namespace {

// Makes an OpenGL context current without any surface and gives it a framebuffer object to draw
// into. The context saves what was current on the thread, opens the display, creates itself and
// puts the saved state back at its end. The framebuffer looks up its entry points through that
// context, creates its objects once and leaves storage and attachment to a separate step, which a
// resize repeats. It must be destroyed before the context, while that context is current, because
// its cleanup calls OpenGL.
std::string eglErrorText(const char* step) {
    char code[16];
    // Reading the error also resets it, so this has to run before any other EGL call on the
    // thread. An error value of 12293 gives "0x3005".
    std::snprintf(code, sizeof code, "0x%04X", unsigned(eglGetError()));
    return std::string("headless OpenGL: ") + step + " failed (EGL error " + code + ")";
}

}  // namespace

HeadlessContext::HeadlessContext() {
    // The context current before, restored when this one goes (a test program's own context
    // while a tool's command draws in the same process).
    previousDisplay = eglGetCurrentDisplay();
    // eglMakeCurrent takes display, draw surface, read surface and context together, so all four
    // are saved.
    previousContext = eglGetCurrentContext();
    previousDraw = eglGetCurrentSurface(EGL_DRAW);
    previousRead = eglGetCurrentSurface(EGL_READ);
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) throw std::runtime_error("headless OpenGL: EGL lacks eglGetPlatformDisplayEXT");
    EGLDisplay eglDisplay = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (eglDisplay == EGL_NO_DISPLAY) throw std::runtime_error(eglErrorText("opening the surfaceless display"));
    EGLint major = 0, minor = 0;
    if (!eglInitialize(eglDisplay, &major, &minor)) throw std::runtime_error(eglErrorText("eglInitialize"));
    display = eglDisplay;
    // A constructor that throws gets no destructor call, so from here on failures are undone by
    // the handler below.
    try {
        // The bound API is per thread and starts as OpenGL ES; without this call the context
        // created below would not be a desktop OpenGL one.
        if (!eglBindAPI(EGL_OPENGL_API)) throw std::runtime_error(eglErrorText("eglBindAPI(OpenGL)"));
        const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                           EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        // Surfaceless contexts need no surface of the config; any OpenGL config will do, and
        // some drivers offer one only without the pbuffer bit.
        if (!eglChooseConfig(eglDisplay, configAttributes, &config, 1, &count) || count == 0) {
            const EGLint anyOpenGL[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
            // A null config is passed on as "no config", which EGL accepts where it supports
            // contexts without one; elsewhere the creation below fails and is reported.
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
        restorePrevious();
        throw;
    }
}

// The surfaceless display is one per process, shared by every context made on it: it is left
// initialised (terminating it would destroy the other contexts too), and the context that was
// current before this one is made current again.
void HeadlessContext::restorePrevious() {
    // Releasing a context also needs a valid display, so the second branch uses this object's own
    // and leaves the thread with no current context.
    if (previousContext != EGL_NO_CONTEXT && previousDisplay != EGL_NO_DISPLAY)
        eglMakeCurrent(previousDisplay, previousDraw, previousRead, previousContext);
    else if (display)
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

HeadlessContext::~HeadlessContext() {
    // EGL only marks a context for deletion while it is current; releasing it first lets the next
    // call really destroy it.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    restorePrevious();
}

void* HeadlessContext::procAddress(const char* name) const {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

// The framebuffer-object entry points, which OpenGL 1.1 headers do not declare.
struct HeadlessFramebuffer::Functions {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus;
};

namespace {

// The pointer type is deduced from the slot, so the cast always fits the field. A missing function
// throws here, before anything can be called through a null pointer.
template <class Function>
void resolve(const HeadlessContext& context, Function& slot, const char* name) {
    slot = reinterpret_cast<Function>(context.procAddress(name));
    if (!slot) throw std::runtime_error(std::string("headless OpenGL: no ") + name);
}

// Only the alpha request matters: 8 alpha bits give RGBA8 and 0 give RGB8, whatever the red, green
// and blue sizes are.
GLenum colourStorage(const PixelFormat& format) { return format.alphaBits > 0 ? GL_RGBA8 : GL_RGB8; }

// The smallest depth (and stencil) storage that holds what the format asks; 0 for none.
GLenum depthStorage(const PixelFormat& format) {
    // Stencil is tested first because it needs the packed format: 16 depth and 8 stencil bits give
    // 24 and 8. Without stencil, 17 depth bits round up to 24 and 25 to 32.
    if (format.stencilBits > 0) return GL_DEPTH24_STENCIL8;
    if (format.depthBits <= 0) return 0;
    if (format.depthBits <= 16) return GL_DEPTH_COMPONENT16;
    if (format.depthBits <= 24) return GL_DEPTH_COMPONENT24;
    return GL_DEPTH_COMPONENT32;
}

}  // namespace

HeadlessFramebuffer::HeadlessFramebuffer(const HeadlessContext& context, int width, int height,
                                         const PixelFormat& pixelFormat)
    : gl(new Functions{}), format(pixelFormat) {
    try {
        resolve(context, gl->genFramebuffers, "glGenFramebuffers");
        resolve(context, gl->bindFramebuffer, "glBindFramebuffer");
        resolve(context, gl->deleteFramebuffers, "glDeleteFramebuffers");
        resolve(context, gl->genRenderbuffers, "glGenRenderbuffers");
        resolve(context, gl->bindRenderbuffer, "glBindRenderbuffer");
        resolve(context, gl->deleteRenderbuffers, "glDeleteRenderbuffers");
        resolve(context, gl->renderbufferStorage, "glRenderbufferStorage");
        resolve(context, gl->framebufferRenderbuffer, "glFramebufferRenderbuffer");
        resolve(context, gl->checkFramebufferStatus, "glCheckFramebufferStatus");
        GLuint name = 0;
        gl->genFramebuffers(1, &name);
        framebuffer = name;
        GLuint names[2] = {0, 0};
        // Both names are made whatever the format; the second stays without storage when no depth
        // or stencil is asked for.
        gl->genRenderbuffers(2, names);
        renderbuffers[0] = names[0];
        renderbuffers[1] = names[1];
        // The framebuffer stays bound from here on, since allocate works on whichever one is bound
        // and does not bind it itself.
        gl->bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        allocate(width, height);
    } catch (...) {
        // If a lookup failed, `framebuffer` is still 0 and release returns before using the
        // incomplete table. If allocate failed, the names are already stored and get deleted.
        release();
        delete gl;
        throw;
    }
}

HeadlessFramebuffer::~HeadlessFramebuffer() {
    // The function table must outlive this call, which deletes the objects through it.
    release();
    delete gl;
}

// This framebuffer must still be the bound one. A size outside the limits throws before any
// storage changes, so the old contents and size remain.
void HeadlessFramebuffer::resize(int width, int height) { allocate(width, height); }

void HeadlessFramebuffer::allocate(int width, int height) {
    GLint largest = 0, viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    // With both limits at 16384, widths of 0 and 16385 are refused. The limits start at 0, so a
    // query that writes nothing refuses every size.
    if (width < 1 || height < 1 || width > largest || height > largest || width > viewport[0] ||
        height > viewport[1])
        throw std::runtime_error("headless OpenGL: a framebuffer of " + std::to_string(width) + " x " +
                                 std::to_string(height) + " pixels is outside what OpenGL draws (1 to " +
                                 std::to_string(largest) + ")");
    gl->bindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
    gl->renderbufferStorage(GL_RENDERBUFFER, colourStorage(format), width, height);
    gl->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers[0]);
    if (GLenum depth = depthStorage(format)) {
        gl->bindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
        gl->renderbufferStorage(GL_RENDERBUFFER, depth, width, height);
        gl->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[1]);
        // Depth and stencil share one packed renderbuffer, so the same name is attached at both
        // points.
        if (format.stencilBits > 0)
            gl->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[1]);
    }
    gl->bindRenderbuffer(GL_RENDERBUFFER, 0);
    GLenum status = gl->checkFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        throw std::runtime_error("headless OpenGL: the framebuffer is incomplete (status " + std::to_string(status) +
                                 ")");
    // These choices are stored in the bound framebuffer object, so they do not alter those of
    // another framebuffer.
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Set only after the completeness check, so width() and height() give the last size that
    // succeeded.
    currentWidth = width;
    currentHeight = height;
}

void HeadlessFramebuffer::release() {
    if (!framebuffer) return;
    gl->bindFramebuffer(GL_FRAMEBUFFER, 0);
    GLuint names[2] = {renderbuffers[0], renderbuffers[1]};
    gl->deleteRenderbuffers(2, names);
    GLuint name = framebuffer;
    gl->deleteFramebuffers(1, &name);
    // Zero marks the objects as gone, so another call returns at once.
    framebuffer = 0;
}

}  // namespace platform
