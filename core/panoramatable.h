// The size table of a ".skl" file and the copy of its images into face files. Needs no
// OpenGL, so that the checks can be exercised on their own.
#pragma once
#include <array>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

constexpr int panoramaFaceCount = 6;
constexpr int panoramaTableBytes = 4 * panoramaFaceCount;

using PanoramaSizes = std::array<int32_t, panoramaFaceCount>;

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
