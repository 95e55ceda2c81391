// The program's one JPEG encoder: RGB pixel rows to the bytes of a JPEG file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Encodes width x height RGB pixels (rows top first, 3 bytes a pixel, no padding) at
// `quality` 1..100 and returns the JPEG file's bytes. Colour is stored at half resolution
// (4:2:0) unless `fullColourResolution` is set (4:4:4: larger files, no colour blur); the file is
// baseline unless `progressive` is set.
// Throws std::runtime_error with libjpeg's message when encoding fails, std::invalid_argument
// for a size that does not match.
std::string encodeJpeg(const std::vector<uint8_t>& rgb, int width, int height, int quality,
                       bool fullColourResolution = false, bool progressive = false);
