// The minimal panorama program that the viewer's start-up and memory are measured against:
// opens an SDL2 window with an OpenGL context (the viewer's pixel format), decodes the six
// faces of the first "*.skl" file of the working directory, uploads them, draws them and swaps.
// With SKYLUMEN_EXIT_AFTER_FIRST_PANORAMA_FRAME=1 it prints "first panorama frame at S"
// (CLOCK_MONOTONIC seconds) right after that swap and exits, as the viewer does; otherwise it
// redraws every 12 ms until the window is closed.
#include <SDL.h>
#include <dirent.h>
#include <time.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "bench/floorwork.h"

namespace {

std::string firstPanorama() {
    std::string found;
    if (DIR* directory = opendir(".")) {
        while (dirent* entry = readdir(directory)) {
            std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".skl") == 0) {
                found = name;
                break;
            }
        }
        closedir(directory);
    }
    return found;
}

}  // namespace

int main() {
    const char* exitFlag = std::getenv("SKYLUMEN_EXIT_AFTER_FIRST_PANORAMA_FRAME");
    bool exitAfterFirstFrame = exitFlag && std::strcmp(exitFlag, "1") == 0;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    int width = 829, height = 593;
    SDL_Window* window = SDL_CreateWindow("minimal panorama", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                          height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "no OpenGL window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetSwapInterval(1);

    GLuint textures[6] = {};
    glGenTextures(6, textures);
    std::string path = firstPanorama();
    floorwork::PanoramaBytes panorama;
    if (path.empty() || !floorwork::readPanorama(path, panorama)) {
        std::fprintf(stderr, "no readable panorama in the working directory\n");
        return 1;
    }
    {
        std::vector<unsigned char> pixels;
        for (int face = 0; face < 6; ++face) {
            if (!floorwork::uploadFace(textures[face], panorama.data.data() + panorama.offsets[face],
                                       panorama.sizes[face], pixels)) {
                std::fprintf(stderr, "face %d cannot be decoded\n", face);
                return 1;
            }
        }
    }
    panorama.data = std::vector<unsigned char>();

    bool running = true;
    while (running) {
        SDL_GL_GetDrawableSize(window, &width, &height);
        floorwork::drawSixQuads(textures, width, height);
        SDL_GL_SwapWindow(window);
        if (exitAfterFirstFrame) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("first panorama frame at %.6f\n", double(now.tv_sec) + double(now.tv_nsec) * 1e-9);
            std::fflush(stdout);
            break;
        }
        SDL_Event event;
        while (SDL_WaitEventTimeout(&event, 12))
            if (event.type == SDL_QUIT) running = false;
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
