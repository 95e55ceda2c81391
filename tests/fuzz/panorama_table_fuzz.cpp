// Fuzz target: the size table of a panorama file and the copy of its six images into face
// files. Whatever the bytes, the check must not read or write past its buffer, and a table
// it accepts must yield face files that hold exactly the bytes the table names.
#include <stdlib.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>
#include "core/panoramatable.h"

namespace {

const std::string& faceDirectory() {
    static std::string directory = [] {
        const char* parent = getenv("TMPDIR");
        std::string pattern = std::string(parent && *parent ? parent : "/tmp") + "/skylumen-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) abort();
        return pattern + "/";
    }();
    return directory;
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream in(bytes);
    PanoramaSizes sizes;
    if (!readPanoramaTable(in, sizes)) return 0;

    std::vector<char> buffer(size_t(largestPanoramaImage(sizes)));
    size_t offset = panoramaTableBytes;
    for (int i = 0; i < panoramaFaceCount; ++i) {
        std::string facePath = faceDirectory() + "jjj" + std::to_string(i) + ".jpg";
        // An accepted table backs up every image, so no face may fail to extract.
        extractPanoramaFace(in, sizes[i], buffer, facePath, "fuzz input");
        if (fileBytes(facePath) != bytes.substr(offset, size_t(sizes[i]))) abort();
        offset += size_t(sizes[i]);
        std::remove(facePath.c_str());
    }
    return 0;
}
