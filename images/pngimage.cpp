// PNG decoding with libpng's simplified reading interface, straight from memory into
// the caller's row order.
#include "images/pngimage.h"
#include <png.h>
#include <stdexcept>

namespace {

// Releases libpng's state however the decode ends.
struct PngReader {
    png_image image{};
    PngReader() { image.version = PNG_IMAGE_VERSION; }
    ~PngReader() { png_image_free(&image); }
};

}  // namespace

TDecodedImage decodePngMemory(const unsigned char* data, size_t size, const std::string& source, int maxSide,
                              bool bottomRowFirst) {
    PngReader reader;
    if (!png_image_begin_read_from_memory(&reader.image, data, size)) {
        throw std::runtime_error("PNG error in " + source + ": " + reader.image.message);
    }
    checkImageSize(reader.image.width, reader.image.height, maxSide, source);

    TDecodedImage image;
    image.width = int(reader.image.width);
    image.height = int(reader.image.height);
    image.bytesPerPixel = 4;
    image.hasTransparency = (reader.image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    allocatePixels(image, source);

    reader.image.format = PNG_FORMAT_RGBA;
    // A negative stride makes libpng store the top row last.
    png_int_32 stride = png_int_32(PNG_IMAGE_ROW_STRIDE(reader.image));
    if (bottomRowFirst) stride = -stride;
    if (!png_image_finish_read(&reader.image, nullptr, image.pixels.data(), stride, nullptr)) {
        throw std::runtime_error("PNG error in " + source + ": " + reader.image.message);
    }
    return image;
}
