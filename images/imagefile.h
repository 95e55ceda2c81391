// Image files for the texture loaders, decoded by the decoder that their extension names, and
// images in memory (the panorama tool's sources), decoded by the decoder their first bytes name.
#pragma once
#include <functional>
#include <string>
#include "images/decodedimage.h"
#include "images/decodelimits.h"

// Decodes `path` into 8-bit RGB rows, top row first. The decoder is chosen by the file
// name's extension without regard to letter case: ".jpg" and ".jpeg" are JPEG; any other
// extension throws std::runtime_error naming the file. Size limits and errors as in
// decodeJpegFile.
TDecodedImage decodeImageFile(const std::string& path, int maxSide, int reservedBytesPerPixel = 3);

// The same into `image`, reusing its pixel buffer, as RGBA rows with alpha 255 when
// `opaqueAlpha` (see decodeJpegFile).
void decodeImageFile(const std::string& path, int maxSide, int reservedBytesPerPixel, TDecodedImage& image,
                     bool opaqueAlpha = false, const DecodeLimits& limits = DecodeLimits());

// The format of an image file judged by its first bytes: "JPEG", "PNG" or "TIFF" (the ones
// decodeImageBytes reads), the name of a format it does not read ("GIF", "BMP", "WebP",
// "JPEG 2000", "JPEG XL", "OpenEXR", "Radiance HDR", "Photoshop"), or "" when unknown.
std::string imageFormatOf(const std::string& bytes);

// Decodes the JPEG, PNG or TIFF image held in `bytes` into 8-bit RGB rows (3 bytes a pixel), top
// row first: 16-bit PNG and TIFF samples are rounded to 8 bits, alpha is dropped, grey and
// palette images become RGB. 16-bit PNG samples without gamma information are taken as sRGB,
// as image editors and stitchers write them. Throws std::runtime_error naming `source`: for
// another format by its name ("SOURCE: is a GIF image; JPEG, PNG and TIFF images are read"),
// when it does not decode, or when a side exceeds `maxSide`.
// Pixels above `limits.memoryBytes` are refused before they are allocated; a set `limits.stop`
// ends the decode with DecodeStopped.
TDecodedImage decodeImageBytes(const std::string& bytes, const std::string& source, int maxSide,
                               const DecodeLimits& limits = DecodeLimits());

// Decodes the PNG or TIFF image held in `bytes` one row at a time, converted as decodeImageBytes
// converts them: `start(width, height)` once the header is checked, then `row(y, rgb)` for every
// row, top first (see decodePngRows and decodeTiffRows: a picture of any size is decoded through a
// band of memory). Throws as decodeImageBytes, and for a JPEG image, which decodes in bands from
// its file (decodeJpegFileInBands).
void decodeImageBytesInRows(const std::string& bytes, const std::string& source, int maxSide,
                            const DecodeLimits& limits, const std::function<void(int width, int height)>& start,
                            const std::function<void(int y, const unsigned char* rgb)>& row);
