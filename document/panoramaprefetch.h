// Decoding a panorama before it is asked for (the next one of the browsed folder, while the
// current one is looked at): one panorama at a time, its faces decoded from the file's bytes in
// order on a thread of the idle scheduling class, so that it takes only time nothing else wants.
// What it holds is one panorama's pixels at most; it never reports an error: a face that does not
// decode ends the work there, and the open that follows meets the fault and reports it itself.
#pragma once
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include "core/panoramatable.h"
#include "images/decodedimage.h"

// What tells one state of a file from another: a file replaced, rewritten or touched since gives
// another identity. `known` is false when the file could not be looked at.
struct FileIdentity {
    bool known = false;
    uint64_t device = 0, inode = 0;
    int64_t size = 0, modifiedSeconds = 0, modifiedNanoseconds = 0;
    bool operator==(const FileIdentity& other) const;
    static FileIdentity of(const std::string& path);
};

class PanoramaPrefetch {
public:
    // The first faces of a panorama, decoded: for i < count, textures[i] when it was made
    // already (see makeNextTexture; its pixels are then gone), images[i] otherwise.
    struct Faces {
        Faces() { textures.fill(-1); }
        int count = 0;
        std::array<TDecodedImage, panoramaFaceCount> images;
        std::array<int, panoramaFaceCount> textures;
    };

    PanoramaPrefetch() = default;
    PanoramaPrefetch(const PanoramaPrefetch&) = delete;
    PanoramaPrefetch& operator=(const PanoramaPrefetch&) = delete;
    ~PanoramaPrefetch();

    // Starts decoding the faces of the ".skl" file `path`, at most `largestSide` pixels on a side,
    // unless that file, unchanged, is already being decoded or held; what is held for anything
    // else is dropped first. In the idle scheduling class unless `idle` is false (the user
    // waits for this panorama already); the first `faceLimit` faces only.
    void start(const std::string& path, int largestSide, bool idle = true, int faceLimit = panoramaFaceCount);
    // Takes what was decoded of `path`: the decoding stops after the face it is on, which is
    // finished at the normal priority, since the user now waits for it (`whileWaiting`, when
    // given, runs meanwhile every few tens of milliseconds and may throw to give up). No faces
    // when the held file is another one or changed since it was read. Nothing stays held.
    Faces take(const std::string& path, const std::function<void()>& whileWaiting = nullptr);
    // Stops the decoding, abandoning the face being decoded, and frees what it held.
    void drop();
    // On the OpenGL thread: makes the texture of the next face decoded that has none with
    // `makeTexture`, and frees that face's pixels. False when no face waits for one.
    bool makeNextTexture(const std::function<int(const TDecodedImage&)>& makeTexture);
    // The same in steps, for faces too large to make in one go: the next face decoded that has
    // no texture (-1 when none), its pixels (which stay where they are until that face's
    // textureMade, a take or a drop), and the texture made of them, which frees them.
    int nextFaceWithoutTexture() const;
    const TDecodedImage& decodedFace(int face) const { return decoded.images[size_t(face)]; }
    void textureMade(int face, int texture);
    // The faces whose textures were made.
    int texturesMade() const;
    // Deletes the textures this holds when they are dropped (set by the owner of the OpenGL
    // context; without it no texture may be made).
    std::function<void(int texture)> deleteTexture;

    // The decoding thread is still at work.
    bool busy() const { return working.load(); }
    // The file decoded or being decoded; empty when none.
    const std::string& path() const { return heldPath; }
    // The pixels held now, in bytes.
    size_t heldBytes() const;
    // The faces decoded so far (of path()).
    int facesDecoded() const;

private:
    void decodeFaces();
    // Stops the thread after its current face and waits for it (see take); nothing when no
    // thread runs.
    void finish(const std::function<void()>& whileWaiting);

    std::string heldPath;
    FileIdentity heldIdentity;
    int largestSide = 0;
    int faceLimit = panoramaFaceCount;
    std::thread worker;
    std::atomic<bool> working{false};
    std::atomic<bool> stopping{false};
    // Ends the decode of the face at hand (drop, a take given up); `stopping` lets it finish.
    std::atomic<bool> abandoned{false};
    mutable std::mutex lock;
    std::condition_variable ended;
    // Guarded by `lock` while the thread runs.
    Faces decoded;
};
