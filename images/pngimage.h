// PNG images: decoding for the texture loaders (overlay resources) and encoding for the panorama
// tool, both in memory, with libpng's simplified interface.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>
#include <string>
#include "images/decodedimage.h"
#include "images/decodelimits.h"

// Decodes the PNG held in `data` into 8-bit RGBA rows: palette, grey and 16-bit images
// are converted (16-bit samples without gamma information taken as sRGB), and alpha is 255
// where the file has none. `hasTransparency` says
// whether the file itself carries alpha (an alpha channel or a transparent colour).
// With `bottomRowFirst` the picture's bottom row comes first, which is the upload order
// of resource textures. Throws std::runtime_error naming `source` in one sentence without
// libpng's words ("SOURCE: the file is cut short", "SOURCE: its data is damaged: ...", "SOURCE:
// is too large to decode (...)"), or for a declared size above `maxSide` on either side or one
// that cannot be allocated (checked before the pixels are allocated).
// Pixels above `limits.memoryBytes` are refused the same way, and a set `limits.stop` ends the
// decode with DecodeStopped.
TDecodedImage decodePngMemory(const unsigned char* data, size_t size, const std::string& source, int maxSide,
                              bool bottomRowFirst, const DecodeLimits& limits = DecodeLimits());

// Decodes the PNG held in `data` one row at a time, converted as decodePngMemory converts them:
// `start(width, height, hasTransparency)` once the header is read and its sides checked against
// `maxSide`, then `row(y, rgba)` for every row, top first, 8-bit RGBA (it may throw to stop).
// Nothing of the size of the picture is allocated here, except for an interlaced file, whose
// passes cover the whole picture: it is held whole, refused first when its RGBA pixels exceed
// `limits.memoryBytes`. A damaged row fails when it is reached. Throws as decodePngMemory.
void decodePngRows(const unsigned char* data, size_t size, const std::string& source, int maxSide,
                   const DecodeLimits& limits, const std::function<void(int width, int height, bool transparent)>& start,
                   const std::function<void(int y, const unsigned char* rgba)>& row);

// The PNG file in `bytes` ends inside one of its chunks (its compressed pixels, say): the file is
// cut short. Reads only the chunks' lengths, not their data.
bool pngCutShort(const std::string& bytes);

// The PNG file's bytes for width x height pixels of `channels` bytes each (3 RGB, 4 RGBA), rows
// top first. Throws std::invalid_argument when the buffer does not hold that many pixels and
// std::runtime_error with libpng's message when encoding fails.
std::string encodePng(const std::vector<uint8_t>& pixels, int width, int height, int channels);
