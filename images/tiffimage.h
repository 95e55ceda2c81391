// TIFF images for the panorama tool's equirectangular sources: decoding from bytes in memory
// with libtiff, for any layout libtiff's RGBA reader takes (strips or tiles; 8 or 16 bits a
// sample; RGB, grey, palette; most compressions).
#pragma once
#include <functional>
#include <string>
#include "images/decodedimage.h"
#include "images/decodelimits.h"

// Decodes the first image of the TIFF file held in `bytes` into 8-bit RGB rows, top row first
// (16-bit samples keep their high byte; alpha is dropped). Throws std::runtime_error naming
// `source` in one sentence without libtiff's words ("SOURCE: the file is cut short", "SOURCE: its
// data is damaged", "SOURCE: is too large to decode", ...) when it does not decode, or when a
// side exceeds `maxSide` (checked before the pixels are allocated).
// Pixels above `limits.memoryBytes` are refused before they are allocated, and a set
// `limits.stop` ends the decode with DecodeStopped.
TDecodedImage decodeTiffMemory(const std::string& bytes, const std::string& source, int maxSide,
                               const DecodeLimits& limits = DecodeLimits());

// Decodes the first image of the TIFF file held in `bytes` a band of rows at a time (a strip or a
// row of tiles): `start(width, height)` once the tags are read and the sides checked against
// `maxSide`, then `row(y, rgb)` for every row, top first, 8-bit RGB (it may throw to stop). Only
// one band is held here; a strip or tile that does not decode fails when its band is reached,
// before anything later is read. Throws as decodeTiffMemory.
void decodeTiffRows(const std::string& bytes, const std::string& source, int maxSide, const DecodeLimits& limits,
                    const std::function<void(int width, int height)>& start,
                    const std::function<void(int y, const unsigned char* rgb)>& row);

// What the first directory of a TIFF file says, read without its pixels.
struct TiffFacts {
    long long width = 0, height = 0;
    int bitsPerSample = 0;
    std::string xmpPacket;  // the XMP tag (700) as stored, "" when absent
    // A strip or tile of the first image lies (partly) past the end of the bytes read: the file
    // is cut short. Known for bytes in memory only (false for readTiffFileFacts).
    bool cutShort = false;
};

// The facts of the TIFF file held in `bytes`, or of the file `path` (read through its directory
// only). Throw std::runtime_error with what is wrong in the program's words ("the file is cut
// short", "its data is damaged", ...); the caller names the file.
TiffFacts readTiffFacts(const std::string& bytes);
TiffFacts readTiffFileFacts(const std::string& path);
