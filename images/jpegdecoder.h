// The program's one JPEG decoder, for the texture loaders (from a file) and the panorama tool
// (from bytes in memory): header facts without decoding, and decoding to RGB rows with the
// guards against hostile files (the side limit checked before anything is allocated, a cap on
// libjpeg's working memory, a limit on progressive scans). Grey-scale, CMYK and YCCK images are
// converted to RGB; recoverable corrupt-data warnings do not stop a decode and print nothing.
#pragma once
#include <string>
#include "images/decodedimage.h"

// What a JPEG header says, read without decoding the pixels.
struct JpegFacts {
    int width = 0;
    int height = 0;
    std::string colourSpace;  // "grey", "YCbCr", "RGB", "CMYK", "YCCK" or "unknown"
    bool progressive = false;
};

// Decodes the JPEG file `path` into 8-bit RGB rows, top row first. `reservedBytesPerPixel` 4
// leaves room to add alpha in place afterwards. Throws std::runtime_error naming the file when
// it cannot be opened ("Cannot open image file PATH"), when libjpeg reports a fatal error
// ("JPEG error in PATH: " and libjpeg's message), or when the declared size exceeds `maxSide`
// on either side or cannot be allocated.
TDecodedImage decodeJpegFile(const std::string& path, int maxSide, int reservedBytesPerPixel = 3);

// The same into `image`, whose pixel buffer is reused when it is large enough: decoding faces
// of one size one after another then allocates and clears no memory after the first.
void decodeJpegFile(const std::string& path, int maxSide, int reservedBytesPerPixel, TDecodedImage& image);

// Decodes the JPEG image held in `bytes` into 8-bit RGB rows, top row first. Throws
// std::runtime_error with libjpeg's own message when it does not decode, or "image of W x H
// pixels is larger than N on a side" when a side exceeds `maxSide`; the caller names the input.
// `scaleDenominator` 1, 2, 4 or 8 decodes at that reduced scale (libjpeg's DCT scaling, much
// faster than decoding in full; each side becomes ceil(side / denominator)); the side limit
// applies to the declared size.
TDecodedImage decodeJpegBytes(const std::string& bytes, int maxSide, int scaleDenominator = 1);

// Decodes every row of the JPEG image in `bytes` without keeping the pixels (one row of memory)
// and returns the number of recoverable corrupt-data warnings. Throws as decodeJpegBytes.
int checkJpegDecodes(const std::string& bytes, int maxSide);

// The header facts of the JPEG image in `bytes`. Throws std::runtime_error with libjpeg's
// message when the header cannot be read.
JpegFacts readJpegFacts(const std::string& bytes);
