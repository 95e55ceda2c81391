// The size table of a ".skl" file, read from a stream (the loader) or from bytes (the tool), with
// where each face lies; and the copy of its images into face files.
#include "core/panoramatable.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// Each byte is widened to uint32_t before its shift, because a byte of 128 or more shifted by 24
// would not fit a signed int. The bytes 00 01 00 00 give 256, and FF FF FF FF gives -1, which is
// how a negative size shows up.
int32_t littleEndianInt32(const unsigned char* bytes) {
    return int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
}

}  // namespace

bool PanoramaTable::valid() const {
    if (!complete || firstNegative >= 0) return false;
    for (bool inside : backed)
        if (!inside) return false;
    return true;
}

// The images lie back to back, so the end of the last one is the end of all. Validity is checked
// first because an invalid table may hold -1 as the last offset.
int64_t PanoramaTable::trailingBytes() const {
    if (!valid()) return 0;
    return fileSize - (offsets[panoramaFaceCount - 1] + sizes[panoramaFaceCount - 1]);
}

PanoramaTable panoramaTableOf(const unsigned char* start, size_t available, int64_t fileSize) {
    PanoramaTable table;
    table.fileSize = fileSize;
    if (fileSize < panoramaTableBytes || available < size_t(panoramaTableBytes)) return table;
    table.complete = true;
    int64_t offset = panoramaTableBytes;
    for (int i = 0; i < panoramaFaceCount; ++i) {
        table.sizes[i] = littleEndianInt32(start + 4 * i);
        // A negative size says nothing about where the next image starts.
        if (table.firstNegative < 0 && table.sizes[i] < 0) table.firstNegative = i;
        // The first negative entry still has a known start, as all sizes before it are good; later
        // ones get -1. Sizes 10, -1, 5 give offsets of the table's length, that plus 10, and -1.
        if (table.firstNegative >= 0) {
            table.offsets[i] = table.firstNegative == i ? offset : -1;
            continue;
        }
        table.offsets[i] = offset;
        // The sum is kept in 64 bits, since a few large 32-bit sizes would overflow an int32_t.
        offset += table.sizes[i];
        table.backed[i] = offset <= fileSize;
    }
    return table;
}

PanoramaTable panoramaTableOf(const std::string& bytes) {
    return panoramaTableOf(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), int64_t(bytes.size()));
}

PanoramaTable panoramaTableOf(std::istream& in) {
    in.seekg(0, std::ios::end);
    std::streamoff fileSize = in.tellg();
    in.seekg(0, std::ios::beg);
    if (!in || fileSize < 0) {
        PanoramaTable table;
        // A length of -1 tells a stream that cannot be measured from an empty one, whose length is
        // 0.
        table.fileSize = -1;
        return table;
    }
    unsigned char start[panoramaTableBytes] = {};
    std::streamsize available = 0;
    if (fileSize > 0) {
        in.read(reinterpret_cast<char*>(start), panoramaTableBytes);
        available = in.gcount();
        // A read cut short by the end of the file sets the fail state, which would make the
        // caller's next reads fail.
        in.clear();
    }
    return panoramaTableOf(start, size_t(available), int64_t(fileSize));
}

bool readPanoramaTable(std::istream& in, PanoramaSizes& sizes) {
    in.seekg(0, std::ios::end);
    std::streamoff fileSize = in.tellg();
    in.seekg(0, std::ios::beg);
    unsigned char start[panoramaTableBytes];
    if (!in || fileSize < panoramaTableBytes || !in.read(reinterpret_cast<char*>(start), panoramaTableBytes)) {
        return false;
    }
    PanoramaTable table = panoramaTableOf(start, sizeof start, int64_t(fileSize));
    // The sizes are handed over even when the table proves invalid; only the early return above
    // leaves them untouched.
    sizes = table.sizes;
    return table.valid();
}

int32_t largestPanoramaImage(const PanoramaSizes& sizes) {
    int32_t largest = 0;
    for (int32_t size : sizes) {
        if (size > largest) largest = size;
    }
    return largest;
}

void extractPanoramaFace(std::istream& in, int32_t size, std::vector<char>& buffer, const std::string& facePath,
                         const std::string& panoramaName) {
    // Checked before the file is opened, so that a bad size neither creates nor truncates a face
    // file.
    if (size < 0 || size_t(size) > buffer.size()) {
        throw std::invalid_argument("image size " + std::to_string(size) + " does not fit the buffer of " +
                                    std::to_string(buffer.size()) + " bytes");
    }
    std::FILE* faceFile = std::fopen(facePath.c_str(), "wb");
    if (!faceFile) throw std::runtime_error("cannot create the face file " + facePath + ": " + std::strerror(errno));
    if (size == 0) {
        // An empty image gives an empty face file; an empty buffer may have no storage.
        if (std::fclose(faceFile) != 0) {
            throw std::runtime_error("cannot write the face file " + facePath + ": " + std::strerror(errno));
        }
        return;
    }
    // Reads from the stream's current position without seeking, so successive calls must follow
    // the order of the table.
    if (!in.read(buffer.data(), size)) {
        std::fclose(faceFile);
        throw std::runtime_error("cannot read an image of " + panoramaName);
    }
    bool written = std::fwrite(buffer.data(), 1, size_t(size), faceFile) == size_t(size);
    int writeError = written ? 0 : errno;
    // Closing flushes buffered bytes, so a full disk may show only here. An earlier write error
    // keeps its own reason.
    if (std::fclose(faceFile) != 0 && written) {
        written = false;
        writeError = errno;
    }
    if (!written) throw std::runtime_error("cannot write the face file " + facePath + ": " + std::strerror(writeError));
}
