// The panorama faces' texture filtering, measured on the viewer's own drawing of one wide view
// (fov 120, 829 x 593, 2048-pixel faces, where a face is drawn several times smaller than its
// image): its PSNR against the same view drawn 4 times larger with bilinear filtering and
// box-filtered down, and how much the picture changes when the view turns by 0.1 degree
// (shimmer). Bilinear filtering from the full images against the viewer's trilinear filtering
// of a mip chain under LOD biases -1, -0.5 and 0. Prints one line per filtering:
//   filter LABEL psnr DB change LEVELS
// The panorama comes from SKYLUMEN_BENCH_DATA (panorama-2048.skl, by bench_make_panorama).
#include <GL/gl.h>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include "core/widepath.h"
#include "document/universe.h"
#include "images/imagecompare.h"
#include "platform/headlesscontext.h"
#include "tools/viewrender.h"

namespace {

const int width = 829, height = 593, enlarged = 4;
const double yaw = 20, pitch = 10, fov = 120, turn = 0.1;

struct Filtering {
    const char* label;
    FaceFiltering faces;
};

TDecodedImage draw(platform::HeadlessFramebuffer& framebuffer, int scale, double viewYaw) {
    framebuffer.resize(width * scale, height * scale);
    ViewRequest request;
    request.yaw = viewYaw;
    request.pitch = pitch;
    request.fov = fov;
    request.width = width * scale;
    request.height = height * scale;
    return drawPanoramaView(request);
}

void load(const std::wstring& path, const FaceFiltering& filtering) {
    SimpleProject* project = universe()->currentProject();
    project->faceFiltering = filtering;
    project->loadPanorama(path);
}

}  // namespace

int main() {
    const char* folder = std::getenv("SKYLUMEN_BENCH_DATA");
    std::wstring path = wideFromUtf8(std::string(folder ? folder : ".") + "/panorama-2048.skl");
    try {
        platform::HeadlessContext context;
        platform::HeadlessFramebuffer framebuffer(context, width, height, platform::PixelFormat());
        const Filtering filterings[] = {
            {"bilinear", FaceFiltering{false, -1.0f}},
            {"trilinear-bias-1", FaceFiltering{true, -1.0f}},
            {"trilinear-bias-0.5", FaceFiltering{true, -0.5f}},
            {"trilinear-bias-0", FaceFiltering{true, 0.0f}},
        };
        load(path, filterings[0].faces);
        TDecodedImage reference = boxShrink(draw(framebuffer, enlarged, yaw), enlarged);
        for (const Filtering& filtering : filterings) {
            load(path, filtering.faces);
            TDecodedImage view = draw(framebuffer, 1, yaw);
            TDecodedImage turned = draw(framebuffer, 1, yaw + turn);
            std::printf("filter %s psnr %.3f change %.3f\n", filtering.label, peakSignalToNoise(view, reference),
                        meanAbsoluteDifference(view, turned));
            std::fflush(stdout);
        }
        destroyUniverse();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_filter: %s\n", error.what());
        return 1;
    }
    return 0;
}
