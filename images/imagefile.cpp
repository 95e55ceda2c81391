// Picks the decoder of an image file by its extension.
#include "images/imagefile.h"
#include <stdexcept>
#include "core/text.h"
#include "images/jpegdecoder.h"

namespace {

std::string lowerExtension(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return asciiLower(path.substr(dot));
}

}  // namespace

TDecodedImage decodeImageFile(const std::string& path, int maxSide, int reservedBytesPerPixel) {
    TDecodedImage image;
    decodeImageFile(path, maxSide, reservedBytesPerPixel, image);
    return image;
}

void decodeImageFile(const std::string& path, int maxSide, int reservedBytesPerPixel, TDecodedImage& image) {
    std::string extension = lowerExtension(path);
    if (extension == ".jpg" || extension == ".jpeg") return decodeJpegFile(path, maxSide, reservedBytesPerPixel, image);
    throw std::runtime_error("Unknown image file format: " + path);
}
