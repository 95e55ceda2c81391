// PNG decoding row by row with libpng's sequential reader, from memory; encoding with libpng's
// simplified interface into memory. libpng reports errors by a long jump: every call into it is
// made from a plain step below that sets its own jump target and holds nothing needing
// destruction, and the C++ side throws only after that step has returned.
#include "images/pngimage.h"
#include <png.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

namespace {

struct PngSource {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const unsigned char* data = nullptr;
    size_t size = 0, position = 0;
    char message[256] = "";
};

void onError(png_structp png, png_const_charp message) {
    auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(source->message, sizeof source->message, "%s", message);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void readFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->position) png_error(png, "the file is cut short");
    std::memcpy(out, source->data + source->position, count);
    source->position += count;
}

bool readInfo(PngSource* source) {
    if (setjmp(png_jmpbuf(source->png))) return false;
    png_set_read_fn(source->png, source, readFromMemory);
    // Text chunks (metadata) are read into memory: a few megabytes at most.
    png_set_chunk_malloc_max(source->png, 8u << 20);
    png_read_info(source->png, source->info);
    return true;
}

// Sets the conversions to 8-bit RGBA; `passes` gets the interlace passes (1 or 7).
bool convertToRgba(PngSource* source, int* passes) {
    if (setjmp(png_jmpbuf(source->png))) return false;
    png_structp png = source->png;
    png_infop info = source->info;
    const int colourType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    const bool transparentColour = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (transparentColour) png_set_tRNS_to_alpha(png);
    // 16-bit samples are taken as sRGB values and rounded to 8 bits.
    if (depth == 16) png_set_scale_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (!(colourType & PNG_COLOR_MASK_ALPHA) && !transparentColour) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    *passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

bool readRow(PngSource* source, unsigned char* row) {
    if (setjmp(png_jmpbuf(source->png))) return false;
    png_read_row(source->png, row, nullptr);
    return true;
}

// Releases libpng's state however the decode ends.
struct PngReader {
    PngSource source;
    ~PngReader() {
        if (source.png) png_destroy_read_struct(&source.png, source.info ? &source.info : nullptr, nullptr);
    }
};

bool mentions(const std::string& text, const char* words) { return text.find(words) != std::string::npos; }

// What libpng's message says about the file, in the program's words and without libpng's names
// of its functions and chunks: "SOURCE: the file is cut short", "SOURCE: is too large to decode
// (W x H pixels)" or "SOURCE: its data is damaged: ...".
std::runtime_error pngFailure(const std::string& message, long long width, long long height, const std::string& source) {
    if (mentions(message, "cut short") || mentions(message, "beyond end") || mentions(message, "Not enough") || mentions(message, "Truncated") ||
        mentions(message, "unexpected end") || mentions(message, "too short"))
        return std::runtime_error(source + ": the file is cut short");
    if (mentions(message, "too large") || mentions(message, "memory") || mentions(message, "exceeds"))
        return std::runtime_error(source + ": is too large to decode (" + std::to_string(width) + " x " +
                                  std::to_string(height) + " pixels)");
    if (mentions(message, "CRC")) return std::runtime_error(source + ": its data is damaged: a checksum does not match");
    if (mentions(message, "signature")) return std::runtime_error(source + ": is not a PNG file");
    if (mentions(message, "IDAT") || mentions(message, "filter") || mentions(message, "distance") ||
        mentions(message, "code") || mentions(message, "header check") || mentions(message, "zlib"))
        return std::runtime_error(source + ": its data is damaged: its compressed pixels do not unpack");
    return std::runtime_error(source + ": its data is damaged: it breaks the PNG format");
}

}  // namespace

void decodePngRows(const unsigned char* data, size_t size, const std::string& source, int maxSide,
                   const DecodeLimits& limits, const std::function<void(int width, int height, bool transparent)>& start,
                   const std::function<void(int y, const unsigned char* rgba)>& row) {
    PngReader reader;
    PngSource& state = reader.source;
    state.data = data;
    state.size = size;
    long long width = 0, height = 0;
    // libpng's message in one plain sentence (pngFailure).
    auto fail = [&]() -> std::runtime_error { return pngFailure(state.message, width, height, source); };
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, onError, onWarning);
    if (!state.png) throw std::runtime_error(source + ": there is no memory to read it");
    state.info = png_create_info_struct(state.png);
    if (!state.info) throw std::runtime_error(source + ": there is no memory to read it");
    if (!readInfo(&state)) throw fail();
    width = png_get_image_width(state.png, state.info);
    height = png_get_image_height(state.png, state.info);
    checkImageSize(width, height, maxSide, source);
    const int colourType = png_get_color_type(state.png, state.info);
    const bool transparent =
        (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(state.png, state.info, PNG_INFO_tRNS) != 0;
    int passes = 1;
    if (!convertToRgba(&state, &passes)) throw fail();
    const size_t rowBytes = size_t(width) * 4;
    if (passes > 1) {
        // The passes of an interlaced file each cover the whole picture: it is held whole.
        const unsigned long long bytes = (unsigned long long)rowBytes * (unsigned long long)height;
        if (limits.memoryBytes && bytes > limits.memoryBytes)
            throw std::runtime_error(source + ": " + overBudgetText(width, height, bytes, limits.memoryBytes));
        std::unique_ptr<unsigned char[]> pixels(new (std::nothrow) unsigned char[bytes]);
        if (!pixels) throw std::runtime_error(source + ": there is no memory for its " + std::to_string(width) + " × " +
                                              std::to_string(height) + " pixels");
        start(int(width), int(height), transparent);
        for (int pass = 0; pass < passes; ++pass) {
            for (long long y = 0; y < height; ++y) {
                if (limits.stopRequested()) throw DecodeStopped();
                if (!readRow(&state, pixels.get() + size_t(y) * rowBytes)) throw fail();
            }
        }
        for (long long y = 0; y < height; ++y) row(int(y), pixels.get() + size_t(y) * rowBytes);
        return;
    }
    std::vector<unsigned char> line(rowBytes);
    start(int(width), int(height), transparent);
    for (long long y = 0; y < height; ++y) {
        if (limits.stopRequested()) throw DecodeStopped();
        if (!readRow(&state, line.data())) throw fail();
        row(int(y), line.data());
    }
}

TDecodedImage decodePngMemory(const unsigned char* data, size_t size, const std::string& source, int maxSide,
                              bool bottomRowFirst, const DecodeLimits& limits) {
    TDecodedImage image;
    decodePngRows(
        data, size, source, maxSide, limits,
        [&](int width, int height, bool transparent) {
            image.width = width;
            image.height = height;
            image.bytesPerPixel = 4;
            image.hasTransparency = transparent;
            const unsigned long long bytes = 4ULL * (unsigned long long)width * (unsigned long long)height;
            if (limits.memoryBytes && bytes > limits.memoryBytes)
                throw std::runtime_error(source + ": " + overBudgetText(width, height, bytes, limits.memoryBytes));
            allocatePixels(image, source);
        },
        [&](int y, const unsigned char* rgba) {
            std::memcpy(image.row(bottomRowFirst ? image.height - 1 - y : y), rgba, size_t(image.width) * 4);
        });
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
