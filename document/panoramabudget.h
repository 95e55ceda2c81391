// The memory a ".skl" panorama will take, told from its faces' JPEG headers before any face is
// decoded: the viewer's load, the decoding ahead and `skl` refuse a panorama over the memory
// budget (platform/memorypolicy.h) or with a face whose bytes cannot hold the pixels its header
// declares, in well under a second and without allocating anything of its pixels.
#pragma once
#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <vector>
#include "core/panoramatable.h"

// The bytes a face of width x height pixels takes as a texture with its mip chain (four bytes a
// texel, the chain a third more).
unsigned long long faceTextureBytes(long long width, long long height);

// What the headers say of a panorama whose valid `table` was read from `in`.
struct PanoramaBudgetCheck {
    // The face at fault and the sentence after the file's name; -1 and "" when it fits:
    //   face 3 (left) of 16384 × 16384 pixels brings the faces to 5.3 GiB as textures, more than
    //   the memory budget of 4.0 GiB
    //   face 0 (behind) cannot be decoded (it is damaged: its header declares 16384 × 16384
    //   pixels, which take at least 512 KiB of data, and it holds 331 bytes)
    int face = -1;
    std::string problem;
    // The faces' textures together, counted up to the face at fault.
    unsigned long long textureBytes = 0;
    bool fits() const { return face < 0; }
};

// Reads each face's header (the first kilobytes of its bytes; faces whose header cannot be read
// are left to the decoder, which says why) and adds up their textures against `budget`.
PanoramaBudgetCheck checkPanoramaBudget(std::istream& in, const PanoramaTable& table, unsigned long long budget);

// The same through `read(offset, into, count)`, which gives how many bytes it read (a regular
// file read at offsets, core/filebytes.h).
using ReadAt = std::function<size_t(int64_t offset, char* into, size_t count)>;
PanoramaBudgetCheck checkPanoramaBudget(const ReadAt& read, const PanoramaTable& table, unsigned long long budget);

// The same for the six faces' bytes at hand (as `skl` reads them).
PanoramaBudgetCheck checkPanoramaBudget(const std::vector<std::string>& faces, unsigned long long budget);
