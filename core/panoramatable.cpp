// The size table of a ".skl" file and the copy of its images into face files.
#include "core/panoramatable.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

int32_t littleEndianInt32(const unsigned char* bytes) {
    return int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
}

}  // namespace

bool readPanoramaTable(std::istream& in, PanoramaSizes& sizes) {
    in.seekg(0, std::ios::end);
    std::streamoff fileSize = in.tellg();
    in.seekg(0, std::ios::beg);
    unsigned char table[panoramaTableBytes];
    if (!in || fileSize < panoramaTableBytes || !in.read(reinterpret_cast<char*>(table), panoramaTableBytes)) {
        return false;
    }
    int64_t total = 0;
    for (int i = 0; i < panoramaFaceCount; ++i) {
        sizes[i] = littleEndianInt32(table + 4 * i);
        if (sizes[i] < 0) return false;
        total += sizes[i];
    }
    return total <= int64_t(fileSize) - panoramaTableBytes;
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
    if (!in.read(buffer.data(), size)) {
        std::fclose(faceFile);
        throw std::runtime_error("cannot read an image of " + panoramaName);
    }
    bool written = std::fwrite(buffer.data(), 1, size_t(size), faceFile) == size_t(size);
    int writeError = written ? 0 : errno;
    if (std::fclose(faceFile) != 0 && written) {
        written = false;
        writeError = errno;
    }
    if (!written) throw std::runtime_error("cannot write the face file " + facePath + ": " + std::strerror(writeError));
}
