// The size table of a ".skl" file, read once for the viewer's loader, the panorama tool and the
// fuzz targets, and the copy of its images into face files. Needs no OpenGL, so that the checks
// can be exercised on their own.
#pragma once
#include <array>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

constexpr int panoramaFaceCount = 6;
constexpr int panoramaTableBytes = 4 * panoramaFaceCount;

using PanoramaSizes = std::array<int32_t, panoramaFaceCount>;

// What the table at the start of a file says, checked against the file's length.
struct PanoramaTable {
    int64_t fileSize = 0;
    bool complete = false;    // the file holds all six sizes; nothing below is set otherwise
    PanoramaSizes sizes{};    // as stored
    std::array<int64_t, panoramaFaceCount> offsets{};  // where each image starts; -1 after a negative size
    std::array<bool, panoramaFaceCount> backed{};      // all of the image's bytes are in the file
    int firstNegative = -1;   // the first face whose size is negative, or -1

    // Complete, no size negative and every image inside the file: what the viewer requires.
    bool valid() const;
    // The bytes after the last image; 0 unless valid.
    int64_t trailingBytes() const;
};

// Reads the table of the file whose bytes are `bytes` (the whole file).
PanoramaTable panoramaTableOf(const std::string& bytes);

// Reads the table from the first `available` bytes of a file of `fileSize` bytes (`available`
// may be less than the table when the file is that short).
PanoramaTable panoramaTableOf(const unsigned char* start, size_t available, int64_t fileSize);

// Reads the table of the file open in `in` from its start (`in` is left anywhere). fileSize is -1
// when the stream cannot tell its length (not a regular file); the table is then incomplete.
PanoramaTable panoramaTableOf(std::istream& in);

// Reads the six little-endian signed 32-bit sizes at the start of `in` and checks them
// against the stream's length. False when the stream is shorter than its table, a size is
// negative, or the images together reach past its end; then nothing else may be trusted.
// On true, `in` stands at the first image.
bool readPanoramaTable(std::istream& in, PanoramaSizes& sizes);

// The largest of 0 and the sizes: the bytes of the one buffer the images pass through.
int32_t largestPanoramaImage(const PanoramaSizes& sizes);

// Copies the next `size` bytes of `in` through `buffer` into `facePath` (created or
// truncated). Throws std::runtime_error naming the file when it cannot be created, read
// or written, and std::invalid_argument when `size` is negative or exceeds the buffer.
void extractPanoramaFace(std::istream& in, int32_t size, std::vector<char>& buffer, const std::string& facePath,
                         const std::string& panoramaName);
