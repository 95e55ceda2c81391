// Picks the decoder of an image file by its extension, or of an image in memory by its first
// bytes.
#include "images/imagefile.h"
#include <stdexcept>
#include <vector>
#include "core/text.h"
#include "images/jpegdecoder.h"
#include "images/pngimage.h"
#include "images/tiffimage.h"

namespace {

// Chooses a decoder for a picture: by extension for a path, by leading signature for bytes in
// memory. PNG rows arrive as RGBA and are packed to RGB in callbacks, either appended to a whole
// image or handed on one at a time. Formats that have no decoder here are still recognised, so
// that the refusal can name them.
std::string lowerExtension(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: "photos.d/scan" has no extension, while
    // "a/scan.JPG" is cut to ".JPG" and then lowered.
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
                     bool opaqueAlpha, const DecodeLimits& limits) {
    std::string extension = lowerExtension(path);
    if (extension == ".jpg" || extension == ".jpeg")
        return decodeJpegFile(path, maxSide, reservedBytesPerPixel, image, opaqueAlpha, limits);
    // Only the two JPEG extensions get past the test above, so a .png or .tif path is refused
    // here, although decodeImageBytes reads both formats.
    throw std::runtime_error("Unknown image file format: " + path);
}

namespace {

bool startsWith(const std::string& bytes, const char* prefix, size_t length, size_t at = 0) {
    // The size test must come first, because compare throws when the offset lies past the end. The
    // length is passed in because some signatures contain zero bytes, at which a plain C string
    // would end.
    return bytes.size() >= at + length && bytes.compare(at, length, prefix, length) == 0;
}

}  // namespace

// Looks only at the leading bytes, so a match does not mean that the rest will decode.
std::string imageFormatOf(const std::string& bytes) {
    if (startsWith(bytes, "\xFF\xD8\xFF", 3)) return "JPEG";
    if (startsWith(bytes, "\x89PNG\r\n\x1A\n", 8)) return "PNG";
    // II marks little-endian and MM big-endian files; the number after it is 42 ('*') for classic
    // TIFF and 43 ('+') for BigTIFF.
    if (startsWith(bytes, "II*\0", 4) || startsWith(bytes, "MM\0*", 4) || startsWith(bytes, "II+\0", 4) ||
        startsWith(bytes, "MM\0+", 4))
        return "TIFF";
    if (startsWith(bytes, "GIF87a", 6) || startsWith(bytes, "GIF89a", 6)) return "GIF";
    if (startsWith(bytes, "BM", 2)) return "BMP";
    // RIFF also wraps sound and video, so the tag at byte 8, after the four-byte length, has to
    // match too.
    if (startsWith(bytes, "RIFF", 4) && startsWith(bytes, "WEBP", 4, 8)) return "WebP";
    // The first signature is the boxed file and the second a bare codestream. A hex escape
    // swallows every hex digit that follows it, so the text after \x0C must not begin with one.
    if (startsWith(bytes, "\0\0\0\x0CjP  \r\n\x87\n", 12) || startsWith(bytes, "\xFF\x4F\xFF\x51", 4))
        return "JPEG 2000";
    if (startsWith(bytes, "\xFF\x0A", 2) || startsWith(bytes, "\0\0\0\x0CJXL \r\n\x87\n", 12)) return "JPEG XL";
    if (startsWith(bytes, "\x76\x2F\x31\x01", 4)) return "OpenEXR";
    if (startsWith(bytes, "#?RADIANCE", 10) || startsWith(bytes, "#?RGBE", 6)) return "Radiance HDR";
    if (startsWith(bytes, "8BPS", 4)) return "Photoshop";
    return "";
}

namespace {

// Callers end on this call where a value is due; noreturn tells the compiler that control does not
// come back.
[[noreturn]] void refuseFormat(const std::string& format, const std::string& source) {
    if (!format.empty())
        throw std::runtime_error(source + ": is a " + format + " image; JPEG, PNG and TIFF images are read");
    throw std::runtime_error(source + ": not a JPEG, PNG or TIFF image");
}

}  // namespace

TDecodedImage decodeImageBytes(const std::string& bytes, const std::string& source, int maxSide,
                               const DecodeLimits& limits) {
    std::string format = imageFormatOf(bytes);
    if (format == "JPEG") {
        try {
            return decodeJpegBytes(bytes, maxSide, 0, limits);
        } catch (const DecodeStopped&) {
            // DecodeStopped is itself a std::exception, so without this handler the next one would
            // report a requested stop as a JPEG error.
            throw;
        } catch (const std::exception& error) {
            throw std::runtime_error("JPEG error in " + source + ": " + error.what());
        }
    }
    if (format == "PNG") {
        TDecodedImage image;
        decodePngRows(
            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), source, maxSide, limits,
            [&](int width, int height, bool) { reserveDecodedPixels(image, width, height, 3, limits, source); },
            [&](int, const unsigned char* rgba) {
                // The row number is ignored, so rows must come top first and once each. At width 2
                // the first row fills bytes 0 to 5 and the next starts at 6.
                const size_t at = image.pixels.size();
                image.pixels.resize(at + size_t(image.width) * 3);
                unsigned char* out = image.pixels.data() + at;
                for (size_t x = 0; x < size_t(image.width); ++x) {
                    // Alpha is dropped without blending, so a transparent pixel keeps the colour
                    // the decoder delivered.
                    out[3 * x] = rgba[4 * x];
                    out[3 * x + 1] = rgba[4 * x + 1];
                    out[3 * x + 2] = rgba[4 * x + 2];
                }
            });
        return image;
    }
    if (format == "TIFF") return decodeTiffMemory(bytes, source, maxSide, limits);
    refuseFormat(format, source);
}

void decodeImageBytesInRows(const std::string& bytes, const std::string& source, int maxSide,
                            const DecodeLimits& limits, const std::function<void(int width, int height)>& start,
                            const std::function<void(int y, const unsigned char* rgb)>& row) {
    std::string format = imageFormatOf(bytes);
    if (format == "PNG") {
        // One buffer serves every row, so the pointer given to the row callback holds that row
        // only during the call; a receiver that needs the pixels later must copy them.
        std::vector<unsigned char> line;
        decodePngRows(
            reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), source, maxSide, limits,
            [&](int width, int height, bool) {
                line.resize(size_t(width) * 3);
                start(width, height);
            },
            [&](int y, const unsigned char* rgba) {
                // The row callback is not told the width, so it is recovered from the length of
                // the line.
                for (size_t x = 0; x < line.size() / 3; ++x) {
                    line[3 * x] = rgba[4 * x];
                    line[3 * x + 1] = rgba[4 * x + 1];
                    line[3 * x + 2] = rgba[4 * x + 2];
                }
                row(y, line.data());
            });
        return;
    }
    if (format == "TIFF") return decodeTiffRows(bytes, source, maxSide, limits, start, row);
    // This is a std::logic_error type, unlike the refusals, so a handler for std::runtime_error
    // does not catch it.
    if (format == "JPEG") throw std::invalid_argument(source + ": a JPEG picture decodes in bands from its file");
    refuseFormat(format, source);
}
