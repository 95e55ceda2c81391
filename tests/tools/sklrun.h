// Running the panorama tool's commands in-process, and writing files, for the tool's tests.
#pragma once
#include <sys/wait.h>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>
#include "images/decodedimage.h"
#include "images/jpegencoder.h"
#include "tools/sklcommands.h"

struct ToolRun {
    int status;
    std::string out, errors;
};

// One command of the tool, as its entry point would run it.
inline ToolRun skl(const std::vector<std::string>& arguments) {
    std::ostringstream out, errors;
    int status = runSkl(arguments, out, errors);
    return {status, out.str(), errors.str()};
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The real program, beside the tests' directory in the build tree.
inline std::string sklProgram() {
    return (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "skl").string();
}

// Runs a shell command; returns its exit status and its output (standard error included).
inline ToolRun shell(const std::string& command) {
    ToolRun run{-1, "", ""};
    // In the sanitizer build the program's leak check is off: Mesa's EGL driver leaks two small
    // objects in eglTerminate and then unloads itself, so LeakSanitizer cannot name the library
    // to suppress. Address and undefined-behaviour checks stay on; a normal build ignores this.
    std::string withoutLeakCheck = "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" " + command;
    FILE* pipe = popen((withoutLeakCheck + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t count;
    while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, count);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A picture of one colour.
inline TDecodedImage solid(int width, int height, std::array<uint8_t, 3> colour) {
    TDecodedImage image;
    image.width = width;
    image.height = height;
    for (int i = 0; i < width * height; ++i) image.pixels.insert(image.pixels.end(), colour.begin(), colour.end());
    return image;
}

// The picture as a JPEG file of quality 95 without colour subsampling.
inline std::string jpegOf(const TDecodedImage& image, bool progressive = false) {
    return encodeJpeg(image.pixels, image.width, image.height, 95, true, progressive);
}
