// Panorama file writing: checked JPEG input, the size table, and the atomic write.
#include "tools/panoramafile.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include "core/filebytes.h"
#include "images/jpegdecoder.h"

namespace {
// Large enough for any face a texture can take; the decoder refuses larger ones.
constexpr int largestSide = 65535;
}

std::string readJpegFace(const std::string& path) {
    std::string bytes;
    try {
        bytes = readWholeFile(path);
    } catch (const std::exception& error) {
        // Each failure in this function is rethrown as BadInput, so a caller has one type to catch
        // for an unusable file.
        throw BadInput(error.what());
    }
    // The size is tested first, so a file of 0 or 1 bytes is not indexed. The casts matter where
    // char is signed: there byte 0xFF would be -1 and never equal 0xFF.
    if (bytes.size() < 2 || uint8_t(bytes[0]) != 0xFF || uint8_t(bytes[1]) != 0xD8)
        throw BadInput(path + ": not a JPEG image (no start-of-image marker)");
    // The size table holds signed 32-bit sizes, so 2147483647 bytes is the most a face can have;
    // panoramaBytes keeps the same limit.
    if (bytes.size() > size_t(std::numeric_limits<int32_t>::max()))
        throw BadInput(path + ": too large for a panorama face (2 GiB at most)");
    try {
        // Decoding is only a test and its result is dropped. The caller gets the file's own bytes,
        // so the face loses no quality.
        decodeJpegFile(path, largestSide);
    } catch (const std::exception& error) {
        throw BadInput(path + ": not a decodable JPEG image: " + error.what());
    }
    return bytes;
}

PanoramaContents readPanoramaFile(const std::string& path) {
    try {
        RegularFile file(path);
        return readPanoramaContents(file.size(), [&file](int64_t offset, char* into, size_t count) {
            return file.readAt(offset, into, count);
        });
    } catch (const std::exception& error) {
        throw BadInput(error.what());
    }
}

namespace {
// The list belongs to one thread: writeFileAtomically checks against the inputs set on the thread
// that calls it.
thread_local std::vector<std::string> protectedInputs;

void refuseOutputOverInput(const std::string& output) {
    struct stat out {};
    // An output that does not exist yet cannot be one of the inputs. Files are compared by device
    // and inode, not by name, so "a.jpg", "./a.jpg" and a link to it all count as the same file.
    if (stat(output.c_str(), &out) != 0) return;
    for (const std::string& input : protectedInputs) {
        struct stat in {};
        if (stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
            throw BadInput("the output would replace the input " + input);
    }
}
}  // namespace

// The list is replaced, not added to, and the destructor empties it, so a thread should hold one
// ProtectedInputs at a time, for as long as it writes.
ProtectedInputs::ProtectedInputs(std::vector<std::string> inputs) { protectedInputs = std::move(inputs); }

ProtectedInputs::~ProtectedInputs() { protectedInputs.clear(); }

std::string panoramaBytes(const std::vector<std::string>& faces) {
    if (faces.size() != 6) throw std::invalid_argument("a panorama has six faces, got " + std::to_string(faces.size()));
    std::string bytes;
    for (const std::string& face : faces) {
        if (face.size() > size_t(std::numeric_limits<int32_t>::max()))
            throw std::invalid_argument("a face of 2 GiB or more does not fit the size table");
        uint32_t size = uint32_t(face.size());
        // Sizes are stored lowest byte first whatever the machine's byte order: 1000 (0x3E8)
        // becomes E8 03 00 00. Six of them take 24 bytes, and the faces follow in the same order
        // without gaps, so a reader finds each offset by adding up the sizes before it.
        for (int shift = 0; shift < 32; shift += 8) bytes += char((size >> shift) & 0xFF);
    }
    for (const std::string& face : faces) bytes += face;
    return bytes;
}

void writeFileAtomically(const std::string& path, const std::string& bytes) {
    // This comes before the temporary file is made, so a refusal leaves nothing behind.
    refuseOutputOverInput(path);
    // A short name of its own in the target's folder, so that a target name of up to NAME_MAX
    // bytes still leaves room for it; mkstemp makes it with O_EXCL.
    size_t slash = path.rfind('/');
    // The temporary file must be on the target's file system, since rename does not work across
    // two. The target "out/a" gives "out/.skl-XXXXXX".
    std::string temporary = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".skl-XXXXXX";
    // mkstemp writes the chosen name over the X's, so it needs a writable buffer ending in a null.
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    int descriptor = mkstemp(name.data());
    if (descriptor < 0) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    // `error` keeps the first failure. Later steps are skipped once it is set, except close, which
    // must run so that the descriptor is not leaked.
    int error = writeAll(descriptor, bytes.data(), bytes.size());
    // The data is flushed before the rename, so that a crash does not leave the target's name on a
    // file whose bytes never reached the disk.
    if (!error && fsync(descriptor) != 0) error = errno;
    // mkstemp makes the file private; a panorama is an ordinary document.
    if (!error) {
        // The mask can be read only by setting it, so it is set to 0 and put back at once. A mask
        // of 022 gives the file mode 0644.
        mode_t mask = umask(0);
        umask(mask);
        fchmod(descriptor, 0666 & ~mask);
    }
    if (close(descriptor) != 0 && !error) error = errno;
    // rename replaces the target in one step: a reader sees the old file or the whole new one.
    if (!error && std::rename(name.data(), path.c_str()) != 0) error = errno;
    if (error) {
        // On failure the temporary file is removed and an existing target is left as it was. The
        // message uses the saved number because unlink may change errno.
        unlink(name.data());
        throw std::runtime_error("cannot write " + path + ": " + std::strerror(error));
    }
}
