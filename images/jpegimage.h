// JPEG decoding for the texture loaders.
#pragma once
#include <string>
#include "images/decodedimage.h"

// Decodes the JPEG file `path` into 8-bit RGB rows, top row first. Grey-scale, CMYK and
// YCCK images are converted to RGB. `reservedBytesPerPixel` 4 leaves room to add alpha
// in place afterwards. Throws std::runtime_error naming the file when it cannot be
// opened, when libjpeg reports a fatal error (its message is included), or when the
// declared size exceeds `maxSide` on either side or cannot be allocated; the size is
// checked before the pixels are allocated. Warnings about recoverable corrupt data do
// not stop the decode and print nothing.
TDecodedImage decodeJpegFile(const std::string& path, int maxSide, int reservedBytesPerPixel = 3);

// The same into `image`, whose pixel buffer is reused when it is large enough: decoding faces
// of one size one after another then allocates and clears no memory after the first.
void decodeJpegFile(const std::string& path, int maxSide, int reservedBytesPerPixel, TDecodedImage& image);
