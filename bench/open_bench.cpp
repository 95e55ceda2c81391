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
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include "bench/floorwork.h"
#include "core/widepath.h"
#include "document/universe.h"
#include "gl/rendercontext.h"
#include "gl/viewparameters.h"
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

std::string picturePath(int width) {
    const char* folder = std::getenv("SKYLUMEN_BENCH_DATA");
    return std::string(folder ? folder : ".") + "/picture-" + std::to_string(width) + ".jpg";
}

// One frame of the scene root into the window's back buffer, done when glFinish returns: what
// the viewer draws after an open (the swap left out: the floor has none either).
void drawFrame() {
    ViewParameters* parameters = viewParameters();
    parameters->pixelWidth = 256;
    parameters->pixelHeight = 256;
    glViewport(0, 0, 256, 256);
    TRenderContext renderContext(0, parameters);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    universe()->render(&renderContext);
    glFinish();
}

// Opening a 360° picture to the first frame that shows it at its full resolution: the picture
// decoded in bands on a thread of its own while the bands done are uploaded, a large one decoded
// at 1/8 alongside and drawn as soon as that is done (the viewer draws it from whileOpening), as
// coarseMs. Against floorOpenPicture.
void viewerOpenPicture(benchmark::State& state) {
    context();
    std::wstring path = wideFromUtf8(picturePath(int(state.range(0))));
    SimpleProject* project = universe()->currentProject();
    double coarseSeconds = 0;
    int coarseViews = 0;
    for (auto _ : state) {
        const auto began = std::chrono::steady_clock::now();
        bool coarseDrawn = false;
        project->whileOpening = [&](int, double) {
            if (coarseDrawn || !project->pictureIsCoarse) return;
            drawFrame();
            coarseDrawn = true;
            coarseSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            ++coarseViews;
        };
        bool loaded = load(state, project, path);
        project->whileOpening = nullptr;
        if (!loaded) break;
        if (project->pictureIsCoarse || !project->reducedScaleNote().empty()) {
            state.SkipWithError("the picture is not shown at its full resolution");
            break;
        }
        drawFrame();
    }
    state.counters["coarseMs"] = coarseViews ? 1000.0 * coarseSeconds / coarseViews : 0.0;
    state.counters["coarseViews"] = coarseViews;
}

// The floor: the same JPEG decoded whole on one thread with libjpeg, then one glTexImage2D.
void floorOpenPicture(benchmark::State& state) {
    context();
    std::string path = picturePath(int(state.range(0)));
    GLuint texture = 0;
    for (auto _ : state) {
        glDeleteTextures(1, &texture);
        glGenTextures(1, &texture);
        std::vector<unsigned char> bytes;
        if (!floorwork::readFile(path, bytes)) {
            state.SkipWithError("the picture cannot be read");
            break;
        }
        std::vector<unsigned char> pixels;
        if (!floorwork::uploadFace(texture, bytes.data(), bytes.size(), pixels)) {
            state.SkipWithError("the picture cannot be decoded");
            break;
        }
        glFinish();
    }
    glDeleteTextures(1, &texture);
}

long residentKiB(const char* field) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    long value = 0;
    size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, length) == 0) value = std::atol(line + length);
    std::fclose(status);
    return value;
}

// The memory an open of a 360° picture takes at its peak (the process's peak resident memory,
// reset just before, above what it held before), against the decoded picture (3 bytes a pixel)
// and its texture (4 bytes a texel, base level: the chain comes after the first frame). One open
// in a fresh process: run it with --benchmark_filter in a process of its own.
void viewerOpenPictureMemory(benchmark::State& state) {
    context();
    const int width = int(state.range(0)), height = width / 2;
    std::wstring path = wideFromUtf8(picturePath(width));
    SimpleProject* project = universe()->currentProject();
    double peakMiB = 0;
    for (auto _ : state) {
        long before = residentKiB("VmRSS:");
        if (std::FILE* reset = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", reset);
            std::fclose(reset);
        }
        if (!load(state, project, path)) break;
        drawFrame();
        peakMiB = double(residentKiB("VmHWM:") - before) / 1024.0;
    }
    const double mebibyte = 1024.0 * 1024.0;
    state.counters["peakMiB"] = peakMiB;
    state.counters["referenceMiB"] = (3.0 + 4.0) * width * height / mebibyte;
}

}  // namespace

BENCHMARK(viewerOpenPicture)->Arg(4096)->Arg(11904)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(floorOpenPicture)->Arg(4096)->Arg(11904)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(viewerOpenPictureMemory)->Arg(11904)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK(viewerOpen)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(viewerOpenSingleLevel)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond)->MinTime(1.0);
// A fixed number of steps: the untimed decoding ahead costs several times the timed step, which a
// minimum time would repeat hundreds of times.
BENCHMARK(viewerSwitchPrefetched)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(floorOpen)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond)->MinTime(1.0);

BENCHMARK_MAIN();
