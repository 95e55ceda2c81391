// Picks the decoder of an image file by its extension, or of an image in memory by its first
// bytes.
#include "images/imagefile.h"
#include <stdexcept>
#include "core/text.h"
#include "images/jpegdecoder.h"
#include "images/pngimage.h"
#include "images/tiffimage.h"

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

void decodeImageFile(const std::string& path, int maxSide, int reservedBytesPerPixel, TDecodedImage& image,
                     bool opaqueAlpha) {
    std::string extension = lowerExtension(path);
    if (extension == ".jpg" || extension == ".jpeg")
        return decodeJpegFile(path, maxSide, reservedBytesPerPixel, image, opaqueAlpha);
    throw std::runtime_error("Unknown image file format: " + path);
}

namespace {

bool startsWith(const std::string& bytes, const char* prefix, size_t length, size_t at = 0) {
    return bytes.size() >= at + length && bytes.compare(at, length, prefix, length) == 0;
}

}  // namespace

std::string imageFormatOf(const std::string& bytes) {
    if (startsWith(bytes, "\xFF\xD8\xFF", 3)) return "JPEG";
    if (startsWith(bytes, "\x89PNG\r\n\x1A\n", 8)) return "PNG";
    if (startsWith(bytes, "II*\0", 4) || startsWith(bytes, "MM\0*", 4) || startsWith(bytes, "II+\0", 4) ||
        startsWith(bytes, "MM\0+", 4))
        return "TIFF";
    if (startsWith(bytes, "GIF87a", 6) || startsWith(bytes, "GIF89a", 6)) return "GIF";
    if (startsWith(bytes, "BM", 2)) return "BMP";
    if (startsWith(bytes, "RIFF", 4) && startsWith(bytes, "WEBP", 4, 8)) return "WebP";
    if (startsWith(bytes, "\0\0\0\x0CjP  \r\n\x87\n", 12) || startsWith(bytes, "\xFF\x4F\xFF\x51", 4))
        return "JPEG 2000";
    if (startsWith(bytes, "\xFF\x0A", 2) || startsWith(bytes, "\0\0\0\x0CJXL \r\n\x87\n", 12)) return "JPEG XL";
    if (startsWith(bytes, "\x76\x2F\x31\x01", 4)) return "OpenEXR";
    if (startsWith(bytes, "#?RADIANCE", 10) || startsWith(bytes, "#?RGBE", 6)) return "Radiance HDR";
    if (startsWith(bytes, "8BPS", 4)) return "Photoshop";
    return "";
}

TDecodedImage decodeImageBytes(const std::string& bytes, const std::string& source, int maxSide) {
    std::string format = imageFormatOf(bytes);
    if (format == "JPEG") {
        try {
            return decodeJpegBytes(bytes, maxSide);
        } catch (const std::exception& error) {
            throw std::runtime_error("JPEG error in " + source + ": " + error.what());
        }
    }
    if (format == "PNG") {
        TDecodedImage image = decodePngMemory(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                              source, maxSide, false);
        dropAlpha(image);
        return image;
    }
    if (format == "TIFF") return decodeTiffMemory(bytes, source, maxSide);
    if (!format.empty())
        throw std::runtime_error(source + ": is a " + format + " image; JPEG, PNG and TIFF images are read");
    throw std::runtime_error(source + ": not a JPEG, PNG or TIFF image");
}
