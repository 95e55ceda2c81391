// Image files for the texture loaders, decoded by the decoder that their extension names.
#pragma once
#include <string>
#include "images/decodedimage.h"

// Decodes `path` into 8-bit RGB rows, top row first. The decoder is chosen by the file
// name's extension without regard to letter case: ".jpg" and ".jpeg" are JPEG; any other
// extension throws std::runtime_error naming the file. Size limits and errors as in
// decodeJpegFile.
TDecodedImage decodeImageFile(const std::string& path, int maxSide, int reservedBytesPerPixel = 3);

// The same into `image`, reusing its pixel buffer (see decodeJpegFile).
void decodeImageFile(const std::string& path, int maxSide, int reservedBytesPerPixel, TDecodedImage& image);
