// A minimal stand-in for the picture probe: the format and size from the header through the
// image readers, and the 2:1 rule; no XMP is read, so every picture covers the whole sphere and
// starts at its centre.
#include "images/panoramapicture.h"
#include <tiffio.h>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include "core/text.h"
#include "images/imagefile.h"
#include "images/jpegdecoder.h"

namespace {

// The leading bytes a header is looked for in: a JPEG's frame header follows its APP segments,
// which are at most 64 KiB each.
constexpr std::streamsize headerBytes = 1 << 20;

unsigned bigEndian32(const std::string& bytes, size_t at) {
    return (unsigned(uint8_t(bytes[at])) << 24) | (unsigned(uint8_t(bytes[at + 1])) << 16) |
           (unsigned(uint8_t(bytes[at + 2])) << 8) | unsigned(uint8_t(bytes[at + 3]));
}

}  // namespace

bool hasPictureExtension(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    std::string extension = asciiLower(path.substr(dot));
    return extension == ".jpg" || extension == ".jpeg" || extension == ".png" || extension == ".tif" ||
           extension == ".tiff";
}

PanoramaPictureInfo probePanoramaPicture(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(std::string("cannot be read: ") + std::strerror(errno));
    std::string bytes(size_t(headerBytes), '\0');
    in.read(&bytes[0], headerBytes);
    bytes.resize(size_t(in.gcount()));
    PanoramaPictureInfo info;
    std::string format = imageFormatOf(bytes);
    if (format == "JPEG") {
        info.format = PictureFormat::Jpeg;
        JpegFacts facts;
        try {
            facts = readJpegFacts(bytes);
        } catch (const std::exception& error) {
            throw std::runtime_error(std::string("its JPEG header cannot be read (") + error.what() + ")");
        }
        info.width = facts.width;
        info.height = facts.height;
    } else if (format == "PNG") {
        info.format = PictureFormat::Png;
        if (bytes.size() < 25) throw std::runtime_error("its PNG header is cut short");
        info.width = int(bigEndian32(bytes, 16));
        info.height = int(bigEndian32(bytes, 20));
        info.bitsPerSample = uint8_t(bytes[24]);
    } else if (format == "TIFF") {
        info.format = PictureFormat::Tiff;
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
        TIFF* tiff = TIFFOpen(path.c_str(), "r");
        if (!tiff) throw std::runtime_error("its TIFF header cannot be read");
        uint32_t width = 0, height = 0;
        uint16_t bits = 8;
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFClose(tiff);
        info.width = int(width);
        info.height = int(height);
        info.bitsPerSample = bits;
    } else {
        throw std::runtime_error(format.empty() ? "it is not a JPEG, PNG or TIFF picture"
                                                : "it is a " + format + " picture; JPEG, PNG and TIFF pictures are read");
    }
    long long twice = 2LL * info.height;
    info.isPanorama = info.height > 0 && info.width >= twice - 1 && info.width <= twice + 1;
    info.reason = std::to_string(info.width) + " × " + std::to_string(info.height) + " pixels" +
                  (info.isPanorama ? ", twice as wide as high" : " and no photo-sphere metadata");
    info.coverage = {info.width, info.height, 0, 0, info.width, info.height};
    return info;
}

PhotoSphereMetadata parsePhotoSphereXmp(const std::string& /*xmpPacket*/) { return PhotoSphereMetadata(); }
