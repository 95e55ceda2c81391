// Drawing the scene root's panorama into the bound framebuffer at one view.
#include "document/viewdrawing.h"
#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>
#include "core/valueinertia.h"
#include "document/universe.h"
#include "gl/rendercontext.h"
#include "gl/viewparameters.h"
#include "materials/materialmanager.h"

namespace {

constexpr double degree = 3.14159265358979323846 / 180.0;

}  // namespace

TCADVec3 viewDirectionFor(double yaw, double pitch) {
    double horizontal = std::cos(pitch * degree);
    return TCADVec3(std::sin(yaw * degree) * horizontal, std::cos(yaw * degree) * horizontal,
                    std::sin(pitch * degree));
}

double pixelsPerDegreeNeeded(int height, double fov) {
    const double clamped = std::max(1.0, std::min(179.0, fov));
    // The view's focal length in pixels, so its pixels a radian at its middle.
    const double pixelsPerRadian = height / 2.0 / std::tan(clamped * degree / 2.0);
    // The faces' LOD bias of -1 reads one mip level finer than the footprint: twice as many.
    return 2.0 * pixelsPerRadian * degree;
}

TDecodedImage drawPanoramaView(const ViewRequest& request) {
    SimpleProject* project = universe()->currentProject();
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
    // The viewer draws a panorama with its faces' mip chains once its first frame is up; this
    // one picture is drawn with them from the start, so that it is the viewer's final picture.
    materialManager().completeFaceChains();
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
