// Offscreen drawing of one panorama view through the viewer's scene root and camera.
#include "tools/viewrender.h"
#include <GL/gl.h>
#include <GL/glext.h>
#include <cmath>
#include <stdexcept>
#include "core/valueinertia.h"
#include "core/widepath.h"
#include "document/universe.h"
#include "gl/rendercontext.h"
#include "gl/viewparameters.h"
#include "platform/headlesscontext.h"

namespace {

constexpr double degree = 3.14159265358979323846 / 180.0;

// The framebuffer-object entry points, which OpenGL 1.1 headers do not declare.
struct FramebufferFunctions {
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

template <class Function>
void resolve(const platform::HeadlessContext& context, Function& slot, const char* name) {
    slot = reinterpret_cast<Function>(context.procAddress(name));
    if (!slot) throw std::runtime_error(std::string("headless OpenGL: no ") + name);
}

// A framebuffer with colour and depth renderbuffers of the view's size, bound for drawing.
class Framebuffer {
public:
    Framebuffer(const platform::HeadlessContext& context, int width, int height) {
        resolve(context, gl.genFramebuffers, "glGenFramebuffers");
        resolve(context, gl.bindFramebuffer, "glBindFramebuffer");
        resolve(context, gl.deleteFramebuffers, "glDeleteFramebuffers");
        resolve(context, gl.genRenderbuffers, "glGenRenderbuffers");
        resolve(context, gl.bindRenderbuffer, "glBindRenderbuffer");
        resolve(context, gl.deleteRenderbuffers, "glDeleteRenderbuffers");
        resolve(context, gl.renderbufferStorage, "glRenderbufferStorage");
        resolve(context, gl.framebufferRenderbuffer, "glFramebufferRenderbuffer");
        resolve(context, gl.checkFramebufferStatus, "glCheckFramebufferStatus");
        GLint largest = 0, viewport[2] = {0, 0};
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
        glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
        if (width > largest || height > largest || width > viewport[0] || height > viewport[1])
            throw std::runtime_error("a view of " + std::to_string(width) + " x " + std::to_string(height) +
                                     " pixels is larger than OpenGL draws (" + std::to_string(largest) + " at most)");
        gl.genFramebuffers(1, &framebuffer);
        gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.genRenderbuffers(2, renderbuffers);
        gl.bindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
        gl.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers[0]);
        gl.bindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
        gl.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[1]);
        GLenum status = gl.checkFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            release();
            throw std::runtime_error("headless OpenGL: the framebuffer is incomplete (status " +
                                     std::to_string(status) + ")");
        }
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
    }
    ~Framebuffer() { release(); }
    Framebuffer(const Framebuffer&) = delete;
    Framebuffer& operator=(const Framebuffer&) = delete;

private:
    void release() {
        if (!framebuffer) return;
        gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.deleteRenderbuffers(2, renderbuffers);
        gl.deleteFramebuffers(1, &framebuffer);
        framebuffer = 0;
    }
    FramebufferFunctions gl{};
    GLuint framebuffer = 0;
    GLuint renderbuffers[2] = {0, 0};
};

// The scene root lives only while one view is drawn: its textures belong to this context.
struct UniverseScope {
    ~UniverseScope() { destroyUniverse(); }
};

}  // namespace

TCADVec3 viewDirectionFor(double yaw, double pitch) {
    double horizontal = std::cos(pitch * degree);
    return TCADVec3(std::sin(yaw * degree) * horizontal, std::cos(yaw * degree) * horizontal,
                    std::sin(pitch * degree));
}

TDecodedImage renderPanoramaView(const std::string& path, const ViewRequest& request) {
    platform::HeadlessContext context;
    Framebuffer framebuffer(context, request.width, request.height);
    UniverseScope scope;
    SimpleProject* project = universe()->currentProject();
    // A file the viewer cannot show throws PanoramaError, which names the file and the face.
    project->loadPanorama(wideFromUtf8(path));
    TCamera* camera = universe()->camera;
    // Looking up or down stops short of the pole, as in the viewer, facing the yaw asked for.
    camera->direction = TCamera::limitElevation(viewDirectionFor(request.yaw, request.pitch),
                                                viewDirectionFor(request.yaw, 0.0));
    camera->viewDirection = camera->direction;
    camera->updateUp();
    camera->fov = request.fov;
    // One long tick lands every smoothed value on its target: the direction, the field of view
    // and the fade-in of the panorama.
    TValueInertia::tickAll(1000.0);
    if (project->fade != 1.0) throw std::runtime_error("the panorama did not fade in");

    ViewParameters* parameters = viewParameters();
    parameters->pixelWidth = request.width;
    parameters->pixelHeight = request.height;
    glViewport(0, 0, request.width, request.height);
    TRenderContext renderContext(0, parameters);
    glClearColor(0, 0, 0, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    universe()->render(&renderContext);
    glFinish();

    std::vector<uint8_t> rgba(size_t(request.width) * size_t(request.height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, request.width, request.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    GLenum error = glGetError();
    if (error != GL_NO_ERROR) throw std::runtime_error("OpenGL error " + std::to_string(error) + " while drawing");
    TDecodedImage view;
    view.width = request.width;
    view.height = request.height;
    view.pixels.resize(size_t(request.width) * size_t(request.height) * 3);
    // OpenGL's rows run bottom-up.
    for (int y = 0; y < request.height; ++y) {
        const uint8_t* from = rgba.data() + size_t(request.height - 1 - y) * size_t(request.width) * 4;
        uint8_t* to = view.row(y);
        for (int x = 0; x < request.width; ++x) {
            to[3 * x] = from[4 * x];
            to[3 * x + 1] = from[4 * x + 1];
            to[3 * x + 2] = from[4 * x + 2];
        }
    }
    return view;
}
