// Opening a panorama, in process: the viewer's loadPanorama of six faces against the floor,
// which reads the same file and decodes its six JPEG images with libjpeg into one reused RGB
// buffer and uploads each with glTexImage2D, and against the same loadPanorama with bilinear
// faces of one level (viewerOpenSingleLevel), which tells what the mipmapped faces add to the
// opening. A load uploads the base levels only; the chains are made after the first frame
// (TMaterialManager::completeFaceChains) and are not part of what is timed here. All end with
// glFinish, so the uploads are done. The panorama files come from SKYLUMEN_BENCH_DATA (a folder
// with panorama-1024.skl and panorama-2048.skl, written by bench_make_panorama). Run with
// repetitions and random interleaving (scripts/bench.sh does), so that they alternate in one
// process. viewerSwitchPrefetched times the load of a panorama whose faces were decoded ahead.
#include <exception>
#include <benchmark/benchmark.h>
#include <GL/gl.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include "bench/floorwork.h"
#include "core/widepath.h"
#include "document/universe.h"
#include "materials/materialmanager.h"
#include "platform/desktop/glwindow.h"

namespace {

std::string panoramaPath(int size) {
    const char* folder = std::getenv("SKYLUMEN_BENCH_DATA");
    return std::string(folder ? folder : ".") + "/panorama-" + std::to_string(size) + ".skl";
}

platform::GLWindow& context() {
    static std::unique_ptr<platform::GLWindow> window;
    if (!window) {
        window = std::make_unique<platform::GLWindow>("bench", 256, 256, true);
        if (!window->createContext(platform::PixelFormat())) {
            std::fprintf(stderr, "no OpenGL context: %s\n", window->lastError().c_str());
            std::exit(1);
        }
    }
    return *window;
}

// Loads the panorama; false, with the benchmark marked failed, when it cannot.
bool load(benchmark::State& state, SimpleProject* project, const std::wstring& path) {
    try {
        project->loadPanorama(path);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return false;
    }
    glFinish();
    return true;
}

void openWith(benchmark::State& state, const FaceFiltering& filtering) {
    context();
    std::wstring path = wideFromUtf8(panoramaPath(int(state.range(0))));
    SimpleProject* project = universe()->currentProject();
    project->faceFiltering = filtering;
    for (auto _ : state)
        if (!load(state, project, path)) break;
    project->faceFiltering = FaceFiltering();
}

void viewerOpen(benchmark::State& state) { openWith(state, FaceFiltering()); }

void viewerOpenSingleLevel(benchmark::State& state) { openWith(state, FaceFiltering{false, -1.0f}); }

// A step to the panorama decoded ahead: the decoding itself runs while the user looks at the
// panorama before, and so does the making of their textures (one face per tick at rest), so
// only the load that takes them is timed: unpacking the face files and adopting the textures.
// The pixels held once all faces are decoded, before they become textures, are reported as
// heldMiB.
void viewerSwitchPrefetched(benchmark::State& state) {
    context();
    std::wstring path = wideFromUtf8(panoramaPath(int(state.range(0))));
    SimpleProject* project = universe()->currentProject();
    double heldMiB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        project->prefetchPanorama(path);
        while (project->prefetching()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        heldMiB = double(project->bytesDecodedAhead()) / (1024.0 * 1024.0);
        // What the viewer does at rest meanwhile: the faces become textures.
        while (project->makeTextureAhead()) {
        }
        glFinish();
        state.ResumeTiming();
        if (!load(state, project, path)) break;
        if (project->prefetchedFacesUsed != 6) {
            state.SkipWithError("the load did not take the six faces decoded ahead");
            break;
        }
    }
    state.counters["heldMiB"] = heldMiB;
}

void floorOpen(benchmark::State& state) {
    context();
    std::string path = panoramaPath(int(state.range(0)));
    GLuint textures[6] = {};
    for (auto _ : state) {
        // Like a new panorama replacing the shown one: the old textures go first.
        glDeleteTextures(6, textures);
        glGenTextures(6, textures);
        floorwork::PanoramaBytes panorama;
        if (!floorwork::readPanorama(path, panorama)) {
            state.SkipWithError("the panorama cannot be read");
            break;
        }
        std::vector<unsigned char> pixels;
        for (int face = 0; face < 6; ++face)
            floorwork::uploadFace(textures[face], panorama.data.data() + panorama.offsets[face], panorama.sizes[face],
                                  pixels);
        glFinish();
    }
    glDeleteTextures(6, textures);
}

}  // namespace

BENCHMARK(viewerOpen)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(viewerOpenSingleLevel)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond)->MinTime(1.0);
// A fixed number of steps: the untimed decoding ahead costs several times the timed step, which a
// minimum time would repeat hundreds of times.
BENCHMARK(viewerSwitchPrefetched)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(floorOpen)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond)->MinTime(1.0);

BENCHMARK_MAIN();
