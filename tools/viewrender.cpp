// Offscreen drawing of one panorama view through the viewer's scene root and camera.
#include "tools/viewrender.h"
#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include "core/valueinertia.h"
#include "core/widepath.h"
#include "document/universe.h"
#include "gl/rendercontext.h"
#include "gl/viewparameters.h"
#include "materials/materialmanager.h"
#include "platform/headlesscontext.h"

namespace {

constexpr double degree = 3.14159265358979323846 / 180.0;

// The scene root lives only while one view is drawn: its textures belong to this context.
struct UniverseScope {
    ~UniverseScope() { destroyUniverse(); }
};

}  // namespace

TDecodedImage renderPanoramaView(const std::string& path, const ViewRequest& request) {
    platform::HeadlessContext context;
    // The viewer's own pixel format, so the view is drawn as the viewer draws it.
    platform::HeadlessFramebuffer framebuffer(context, request.width, request.height, platform::PixelFormat());
    UniverseScope scope;
    SimpleProject* project = universe()->currentProject();
    project->pictureCoarseAbovePixels = std::numeric_limits<long long>::max();
    project->pictureDetail = [&request](const PictureStartView& start) {
        // The start view's field of view as the camera makes it: from the metadata's horizontal
        // one for the view's shape, else the viewer's 90 degrees.
        double fov = request.fov;
        if (request.atStartView)
            fov = start.horizontalFov ? TCamera::verticalFovFor(*start.horizontalFov, double(request.width) / request.height)
                                      : 90.0;
        return pixelsPerDegreeNeeded(request.height, fov);
    };
    // A file the viewer cannot show throws PanoramaError, which names the file and the face.
    universe()->currentProject()->loadPanorama(wideFromUtf8(path));
    if (!request.atStartView) return drawPanoramaView(request);
    // The view the viewer opens with, as its camera turns to it.
    TCamera* camera = universe()->camera;
    camera->setViewportSize(request.width, request.height);
    camera->toStartView();
    ViewRequest start = request;
    TCADVec3 direction = camera->direction;
    start.yaw = std::atan2(direction.x, direction.y) / degree;
    start.pitch = std::asin(std::max(-1.0, std::min(1.0, direction.z))) / degree;
    start.fov = camera->fov;
    return drawPanoramaView(start);
}
