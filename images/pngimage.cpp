// PNG decoding and encoding with libpng's simplified interface: decoding straight from memory
// into the caller's row order, encoding into memory.
#include "images/pngimage.h"
#include <png.h>
#include <cstring>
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
    // Without this flag libpng takes 16-bit samples that carry no gamma information as linear
    // light and brightens them on the way to 8 bits; the files in use hold sRGB values.
    reader.image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    // A negative stride makes libpng store the top row last.
    png_int_32 stride = png_int_32(PNG_IMAGE_ROW_STRIDE(reader.image));
    if (bottomRowFirst) stride = -stride;
    if (!png_image_finish_read(&reader.image, nullptr, image.pixels.data(), stride, nullptr)) {
        throw std::runtime_error("PNG error in " + source + ": " + reader.image.message);
    }
    return image;
}

std::string encodePng(const std::vector<uint8_t>& pixels, int width, int height, int channels) {
    if (width <= 0 || height <= 0 || (channels != 3 && channels != 4) ||
        pixels.size() != size_t(width) * size_t(height) * size_t(channels))
        throw std::invalid_argument("pixel buffer does not hold " + std::to_string(width) + " x " +
                                    std::to_string(height) + " pixels");
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr))
        throw std::runtime_error(std::string("PNG encoding failed: ") + image.message);
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr))
        throw std::runtime_error(std::string("PNG encoding failed: ") + image.message);
    bytes.resize(size);
    return bytes;
}
