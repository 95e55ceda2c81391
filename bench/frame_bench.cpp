// One frame, in process: the viewer's frame (panorama, lights, the whole overlay: the bar
// unfolded, the arrow pad and the corner buttons) against six textured quads alone with the
// same textures, at 829 x 593 and 1920 x 1080. Both swap on the same shown window and end with
// glFinish. The viewer's frame is forced (as after an exposure), so it is drawn in full.
// The panorama comes from SKYLUMEN_BENCH_DATA/panorama-1024.skl.
#include <exception>
#include <benchmark/benchmark.h>
#include <GL/gl.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include "app/mainform.h"
#include "bench/floorwork.h"
#include "core/widepath.h"
#include "document/universe.h"
#include "gl/myopengl.h"
#include "platform/desktop/application.h"
#include "platform/desktop/glwindow.h"
#include "platform/tempdir.h"
#include "sgui/sgui.h"

namespace {

TorbMain* window = nullptr;

// The viewer window, shown in an empty working folder (so the control bar starts open), with
// the benchmark panorama loaded afterwards.
void setUpViewer() {
    if (window) return;
    const char* folder = std::getenv("SKYLUMEN_BENCH_DATA");
    std::string panorama = std::string(folder ? folder : ".") + "/panorama-1024.skl";
    char empty[] = "/tmp/skylumen-bench-XXXXXX";
    if (!mkdtemp(empty) || chdir(empty) != 0) std::exit(1);
    platform::application().initialize();
    window = new TorbMain();
    platform::application().setMainForm(window);
    window->show();
    try {
        universe()->currentProject()->loadPanorama(wideFromUtf8(panorama));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        std::exit(1);
    }
    guiManager()->resolveTextures();
    rmdir(empty);
}

// Gives the window the size; nothing when it has it already.
void setSize(int width, int height) {
    static int currentWidth = 0, currentHeight = 0;
    if (width == currentWidth && height == currentHeight) return;
    currentWidth = width;
    currentHeight = height;
    window->setClientSize(width, height);
    window->applyViewSize(width, height);
    // Ticks until the fade-in and every overlay animation have come to rest: a few ticks in a
    // row without a frame to draw (at most about two seconds of ticks).
    for (int tick = 0; tick < 170 && window->ticksAtRest < 3; ++tick) {
        window->renderFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(12));
    }
}

void viewerFrame(benchmark::State& state) {
    setUpViewer();
    setSize(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        window->redrawNeeded = true;
        window->renderFrame();
        glFinish();
    }
}

void sixQuadsFrame(benchmark::State& state) {
    setUpViewer();
    int width = int(state.range(0)), height = int(state.range(1));
    setSize(width, height);
    GLuint textures[6];
    for (int face = 0; face < 6; ++face) textures[face] = GLuint(universe()->project->faces[size_t(face)].second);
    for (auto _ : state) {
        floorwork::drawSixQuads(textures, width, height);
        window->glWindow->swapBuffers();
        glFinish();
    }
}

}  // namespace

// A fixed number of frames per repetition: with a minimum time the library would call each
// benchmark several times to find the count, and with the interleaved sizes every call would
// resize the window and wait for it to settle again.
BENCHMARK(viewerFrame)->Args({829, 593})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(sixQuadsFrame)->Args({829, 593})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->Iterations(40);

BENCHMARK_MAIN();
