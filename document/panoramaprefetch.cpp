// The decoding of a panorama ahead of its opening (see document/panoramaprefetch.h). The thread
// reads the file through a descriptor of its own, checks its size table as the loader does and
// decodes each face from its bytes with the program's JPEG decoder, the same decoder and limits
// the loader uses, so a face taken from here is the face the loader would have made.
#include "document/panoramaprefetch.h"
#include <sys/stat.h>
#include <chrono>
#include <exception>
#include <fstream>
#include <utility>
#include "core/filebytes.h"
#include "core/panoramaface.h"
#include "core/parallel.h"
#include "document/panoramabudget.h"
#include "images/jpegdecoder.h"
#include "platform/memorypolicy.h"
#include "platform/threadpriority.h"

bool FileIdentity::operator==(const FileIdentity& other) const {
    return known && other.known && device == other.device && inode == other.inode && size == other.size &&
           modifiedSeconds == other.modifiedSeconds && modifiedNanoseconds == other.modifiedNanoseconds;
}

FileIdentity FileIdentity::of(const std::string& path) {
    FileIdentity identity;
    struct stat facts {};
    if (stat(path.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode)) return identity;
    identity.known = true;
    identity.device = uint64_t(facts.st_dev);
    identity.inode = uint64_t(facts.st_ino);
    identity.size = int64_t(facts.st_size);
    identity.modifiedSeconds = int64_t(facts.st_mtim.tv_sec);
    identity.modifiedNanoseconds = int64_t(facts.st_mtim.tv_nsec);
    return identity;
}

PanoramaPrefetch::~PanoramaPrefetch() { drop(); }

void PanoramaPrefetch::start(const std::string& path, int side, bool idle, int limit) {
    FileIdentity identity = FileIdentity::of(path);
    if (!identity.known) {
        drop();
        return;
    }
    if (path == heldPath && identity == heldIdentity && side == largestSide && limit == faceLimit) return;
    drop();
    heldPath = path;
    heldIdentity = identity;
    largestSide = side;
    faceLimit = limit;
    stopping = false;
    abandoned = false;
    working = true;
    worker = std::thread([this] { decodeFaces(); });
    // Refused only by a system without the idle class; the work then runs at the normal priority.
    if (idle) platform::setThreadIdle(worker, true);
}

void PanoramaPrefetch::decodeFaces() {
    try {
        // A regular file only (a named pipe put in its place since would block the open), read
        // face by face as far as each JPEG's end marker.
        RegularFile file(heldPath);
        auto read = [&file](int64_t offset, char* into, size_t count) { return file.readAt(offset, into, count); };
        unsigned char start[panoramaTableBytes] = {};
        size_t available = read(0, reinterpret_cast<char*>(start), sizeof start);
        PanoramaTable table = panoramaTableOf(start, available, file.size());
        // A panorama over the memory budget, or with a face that cannot hold what its header
        // declares, is not touched: its open refuses it and says why.
        DecodeLimits limits;
        limits.memoryBytes = platform::memoryBudget();
        limits.stop = &abandoned;
        if (table.valid() && !checkPanoramaBudget(read, table, limits.memoryBytes).fits()) table = PanoramaTable();
        for (int i = 0; i < faceLimit && i < panoramaFaceCount && table.valid() && !stopping; ++i) {
            FaceBytes face = readFaceBytes(table.offsets[size_t(i)], table.sizes[size_t(i)], read);
            if (face.bytes.empty() || face.oversized) break;
            const std::string& bytes = face.bytes;
            TDecodedImage image = decodeJpegBytes(bytes, largestSide, 0, limits);
            std::lock_guard<std::mutex> guard(lock);
            decoded.images[size_t(i)] = std::move(image);
            decoded.count = i + 1;
        }
    } catch (const std::exception&) {
        // A face that does not decode, or a decode abandoned: the faces before it are kept, and
        // the open that follows decodes this one again and reports why it fails.
    }
    std::lock_guard<std::mutex> guard(lock);
    working = false;
    ended.notify_all();
}

void PanoramaPrefetch::finish(const std::function<void()>& whileWaiting) {
    if (!worker.joinable()) return;
    stopping = true;
    platform::setThreadIdle(worker, false);
    {
        std::unique_lock<std::mutex> guard(lock);
        while (working) {
            ended.wait_for(guard, std::chrono::milliseconds(pipelineWaitSlice));
            if (working && whileWaiting) {
                guard.unlock();
                whileWaiting();
                guard.lock();
            }
        }
    }
    worker.join();
}

PanoramaPrefetch::Faces PanoramaPrefetch::take(const std::string& path, const std::function<void()>& whileWaiting) {
    Faces faces;
    try {
        finish(whileWaiting);
    } catch (...) {
        // The wait was given up (the viewer closes): the face being decoded is abandoned.
        drop();
        throw;
    }
    if (!heldPath.empty() && path == heldPath && FileIdentity::of(path) == heldIdentity) {
        faces = std::move(decoded);
        decoded = Faces();
    }
    drop();
    return faces;
}

void PanoramaPrefetch::drop() {
    // Whatever the thread decodes now is not wanted: its decode ends within milliseconds.
    abandoned = true;
    finish(nullptr);
    for (int& texture : decoded.textures) {
        if (texture >= 0 && deleteTexture) deleteTexture(texture);
        texture = -1;
    }
    decoded = Faces();
    heldPath.clear();
    heldIdentity = FileIdentity();
}

bool PanoramaPrefetch::makeNextTexture(const std::function<int(const TDecodedImage&)>& makeTexture) {
    int next = nextFaceWithoutTexture();
    if (next < 0) return false;
    textureMade(next, makeTexture(decodedFace(next)));
    return true;
}

int PanoramaPrefetch::nextFaceWithoutTexture() const {
    std::lock_guard<std::mutex> guard(lock);
    for (int i = 0; i < decoded.count; ++i)
        if (decoded.textures[size_t(i)] < 0) return i;
    return -1;
}

void PanoramaPrefetch::textureMade(int face, int texture) {
    // The decoding thread never touches a face again once it counted it.
    std::lock_guard<std::mutex> guard(lock);
    decoded.textures[size_t(face)] = texture;
    decoded.images[size_t(face)] = TDecodedImage();
}

int PanoramaPrefetch::texturesMade() const {
    std::lock_guard<std::mutex> guard(lock);
    int made = 0;
    for (int texture : decoded.textures) made += texture >= 0 ? 1 : 0;
    return made;
}

int PanoramaPrefetch::facesDecoded() const {
    std::lock_guard<std::mutex> guard(lock);
    return decoded.count;
}

size_t PanoramaPrefetch::heldBytes() const {
    std::lock_guard<std::mutex> guard(lock);
    size_t bytes = 0;
    for (const TDecodedImage& image : decoded.images) bytes += image.pixels.capacity();
    return bytes;
}
