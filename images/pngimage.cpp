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

bool mentions(const std::string& text, const char* words) { return text.find(words) != std::string::npos; }

// What libpng's message says about the file, in the program's words and without libpng's names
// of its functions and chunks: "SOURCE: the file is cut short", "SOURCE: is too large to decode
// (W x H pixels)" or "SOURCE: its data is damaged: ...".
std::runtime_error pngFailure(const png_image& image, const std::string& source) {
    const std::string message = image.message;
    if (mentions(message, "beyond end") || mentions(message, "Not enough") || mentions(message, "Truncated") ||
        mentions(message, "unexpected end") || mentions(message, "too short"))
        return std::runtime_error(source + ": the file is cut short");
    if (mentions(message, "too large") || mentions(message, "memory") || mentions(message, "exceeds"))
        return std::runtime_error(source + ": is too large to decode (" + std::to_string(image.width) + " x " +
                                  std::to_string(image.height) + " pixels)");
    if (mentions(message, "CRC")) return std::runtime_error(source + ": its data is damaged: a checksum does not match");
    if (mentions(message, "signature")) return std::runtime_error(source + ": is not a PNG file");
    if (mentions(message, "IDAT") || mentions(message, "filter") || mentions(message, "distance") ||
        mentions(message, "code") || mentions(message, "header check") || mentions(message, "zlib"))
        return std::runtime_error(source + ": its data is damaged: its compressed pixels do not unpack");
    return std::runtime_error(source + ": its data is damaged: it breaks the PNG format");
}

}  // namespace

TDecodedImage decodePngMemory(const unsigned char* data, size_t size, const std::string& source, int maxSide,
                              bool bottomRowFirst) {
    PngReader reader;
    if (!png_image_begin_read_from_memory(&reader.image, data, size)) throw pngFailure(reader.image, source);
    checkImageSize(reader.image.width, reader.image.height, maxSide, source);
    // libpng reads into at most 4 GiB of rows; refused here, before the pixels are set aside.
    if (4ULL * reader.image.width * reader.image.height > 0xFFFFFFFFULL)
        throw std::runtime_error(source + ": is too large to decode (" + std::to_string(reader.image.width) + " x " +
                                 std::to_string(reader.image.height) + " pixels)");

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
    if (!png_image_finish_read(&reader.image, nullptr, image.pixels.data(), stride, nullptr))
        throw pngFailure(reader.image, source);
    return image;
}

bool pngCutShort(const std::string& bytes) {
    // After the 8-byte signature, chunks of a 4-byte length, a 4-byte type, the data and a 4-byte
    // checksum, up to IEND.
    size_t at = 8;
    while (at + 8 <= bytes.size()) {
        const auto byte = [&](size_t i) { return uint64_t(static_cast<unsigned char>(bytes[at + i])); };
        const uint64_t length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        if (bytes.compare(at + 4, 4, "IEND") == 0) return false;
        if (at + 12 + length > bytes.size()) return true;
        at += size_t(12 + length);
    }
    return at < bytes.size();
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
