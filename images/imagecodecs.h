// Image coding for the panorama tool, all in memory: JPEG header facts, JPEG decoding that
// counts recoverable damage instead of hiding it, and PNG encoding.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What a JPEG header says, read without decoding the pixels.
struct JpegFacts {
    int width = 0;
    int height = 0;
    std::string colourSpace;  // "grey", "YCbCr", "RGB", "CMYK", "YCCK" or "unknown"
    bool progressive = false;
};

// The header facts of the JPEG image in `bytes`. Throws std::runtime_error with the decoder's
// message when the header cannot be read.
JpegFacts readJpegFacts(const std::string& bytes);

// Decodes every row of the JPEG image in `bytes` without keeping the pixels (one row of memory),
// as the viewer's loader would, and returns the number of recoverable-damage warnings the decoder
// gave. Throws std::runtime_error with the decoder's message when the image does not decode, or
// when a side exceeds `maxSide`.
int checkJpegDecodes(const std::string& bytes, int maxSide);

// An RGB image: rows top first, 3 bytes a pixel, no padding.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    const uint8_t* row(int y) const { return pixels.data() + size_t(y) * size_t(width) * 3; }
    uint8_t* row(int y) { return pixels.data() + size_t(y) * size_t(width) * 3; }
};

// Decodes the JPEG image in `bytes` to RGB the way the viewer's loader does (grey-scale and
// CMYK converted). Throws std::runtime_error with the decoder's message when it does not decode,
// or when a side exceeds `maxSide`.
RgbImage decodeJpegBytes(const std::string& bytes, int maxSide);

// The PNG file's bytes for width x height pixels of `channels` bytes each (3 RGB, 4 RGBA),
// rows top first. Throws std::runtime_error when encoding fails.
std::string encodePng(const std::vector<uint8_t>& pixels, int width, int height, int channels);

// Reads the whole file. Throws std::runtime_error naming the file when it cannot be read.
std::string readWholeFile(const std::string& path);
