// Fixtures of the panorama tests: small real JPEG faces and panorama files made in memory.
#pragma once
#include <fcntl.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include "images/jpegencoder.h"

namespace fixtures {

struct Rgb {
    int red, green, blue;
};

// Distinct colours of faces 0..5, and a second set for a second panorama.
const Rgb faceColours[6] = {{220, 40, 40}, {40, 200, 40}, {40, 40, 220}, {220, 220, 40}, {220, 40, 220}, {40, 220, 220}};
const Rgb otherColours[6] = {{120, 60, 0}, {0, 120, 160}, {160, 0, 120}, {90, 90, 90}, {200, 140, 60}, {60, 140, 200}};
const Rgb markColour = {255, 255, 255};
constexpr int faceSide = 64;

// A face of one colour with a white block over the top-left quarter of each side, so that a
// turned or mirrored face shows.
inline std::string markedFace(Rgb colour) {
    std::vector<uint8_t> pixels(size_t(faceSide) * faceSide * 3);
    for (int y = 0; y < faceSide; ++y)
        for (int x = 0; x < faceSide; ++x) {
            Rgb c = (x < faceSide / 4 && y < faceSide / 4) ? markColour : colour;
            uint8_t* p = &pixels[(size_t(y) * faceSide + x) * 3];
            p[0] = uint8_t(c.red);
            p[1] = uint8_t(c.green);
            p[2] = uint8_t(c.blue);
        }
    return encodeJpeg(pixels, faceSide, faceSide, 95);
}

inline std::vector<std::string> markedFaces(const Rgb (&colours)[6]) {
    std::vector<std::string> faces;
    for (const Rgb& colour : colours) faces.push_back(markedFace(colour));
    return faces;
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A table of six sizes (as given, even negative ones) followed by `body`.
inline std::string tableThen(const std::vector<int32_t>& sizes, const std::string& body) {
    std::string bytes;
    for (int32_t size : sizes)
        for (int shift = 0; shift < 32; shift += 8) bytes += char((uint32_t(size) >> shift) & 0xFF);
    return bytes + body;
}

// A panorama file's bytes: the table of the six faces' sizes, then the faces back to back.
inline std::string panoramaBytes(const std::vector<std::string>& faces) {
    std::vector<int32_t> sizes;
    std::string body;
    for (const std::string& face : faces) {
        sizes.push_back(int32_t(face.size()));
        body += face;
    }
    return tableThen(sizes, body);
}

// Waits while `busy` holds, for a fact rather than a time: the background decoding runs only on
// time nothing else wants, so on a busy machine it may take a while, and the bound of five
// minutes only keeps a fault from hanging the run. False when it is still busy then.
inline bool waitWhile(const std::function<bool()>& busy) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (busy() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return !busy();
}

// Watches a named pipe while a call that must not wait on it runs: when the watch is still on
// after `bound`, the pipe is opened for writing and closed again, over and over until the watch
// ends, which releases an open or a read blocked on it. A call that hangs on the pipe then
// returns late instead of never, and the test fails on released() instead of blocking for ever.
class PipeWatch {
public:
    PipeWatch(std::string pipePath, std::chrono::seconds bound) : path(std::move(pipePath)) {
        watcher = std::thread([this, bound] {
            std::unique_lock<std::mutex> guard(lock);
            if (ended.wait_for(guard, bound, [this] { return done; })) return;
            while (!done) {
                // Without a reader a non-blocking open for writing fails (ENXIO): try again.
                int descriptor = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (descriptor >= 0) {
                    close(descriptor);
                    releases = true;
                }
                ended.wait_for(guard, std::chrono::milliseconds(10), [this] { return done; });
            }
        });
    }
    ~PipeWatch() { stop(); }
    PipeWatch(const PipeWatch&) = delete;
    PipeWatch& operator=(const PipeWatch&) = delete;

    // Ends the watch; true when it had to release the pipe (the call waited on it past the bound).
    bool stop() {
        {
            std::lock_guard<std::mutex> guard(lock);
            done = true;
        }
        ended.notify_all();
        if (watcher.joinable()) watcher.join();
        return releases;
    }

private:
    std::string path;
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::atomic<bool> releases{false};
    std::thread watcher;
};

}  // namespace fixtures
