// JPEG reading and PNG writing in memory. libjpeg's fatal errors long-jump back into the plain
// C frame that called it; the C++ side throws only after libjpeg's state has been released.
#include "images/imagecodecs.h"
#include <csetjmp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include "images/jpegguard.h"
#include <png.h>

namespace {

// Decodes JPEG data through libjpeg and encodes PNG data through libpng's simplified interface. A
// JPEG read installs the error guard, runs the header step and, for a decode, the row step; each
// step returns false when libjpeg jumps back to that step's own setjmp. The caller then destroys
// the decompressor and only afterwards throws the guard's message. Checking and decoding share one
// path and differ only in whether the rows are kept.
bool readHeader(jpeg_decompress_struct* info, JpegGuard* errors, const std::string* bytes) {
    if (setjmp(errors->jump)) return false;
    jpeg_create_decompress(info);
    limitJpegDecoder(info, errors);
    jpeg_mem_src(info, reinterpret_cast<const unsigned char*>(bytes->data()), (unsigned long)(bytes->size()));
    jpeg_read_header(info, TRUE);
    return true;
}

// Where decoded rows go: nowhere (a check) or into an RGB image; both buffers are sized before
// libjpeg is called, so that nothing needing destruction lives in a frame it may jump out of.
struct RowSink {
    RgbImage* image;            // null: check only
    unsigned char* scratchRow;  // one row of up to 4 bytes a pixel
};

// Needs a header already read and the output colour space chosen. It sets its own jump point
// because the one in readHeader became invalid when that function returned.
bool decodeRows(jpeg_decompress_struct* info, JpegGuard* errors, RowSink* sink) {
    if (setjmp(errors->jump)) return false;
    bool cmyk = info->out_color_space == JCS_CMYK;
    jpeg_start_decompress(info);
    size_t width = info->output_width;
    while (info->output_scanline < info->output_height) {
        JDIMENSION y = info->output_scanline;
        // CMYK rows take four bytes a pixel and would overrun the three-byte image row, so they
        // pass through the scratch row; RGB rows are decoded straight into the image.
        unsigned char* target = sink->image && !cmyk ? sink->image->row(int(y)) : sink->scratchRow;
        JSAMPROW rows[1] = {target};
        // Without this break a call that delivers no row would repeat forever. The finish call
        // below then raises libjpeg's error for the unread rows, so the decode still reports
        // failure.
        if (jpeg_read_scanlines(info, rows, 1) != 1) break;
        if (!sink->image || !cmyk) continue;
        convertCmykRow(sink->scratchRow, sink->image->row(int(y)), width, info->saw_Adobe_marker);
    }
    jpeg_finish_decompress(info);
    return true;
}

const char* colourSpaceName(J_COLOR_SPACE space) {
    switch (space) {
    case JCS_GRAYSCALE: return "grey";
    case JCS_YCbCr: return "YCbCr";
    case JCS_RGB: return "RGB";
    case JCS_CMYK: return "CMYK";
    case JCS_YCCK: return "YCCK";
    default: return "unknown";
    }
}

// One decode of `bytes`, keeping the rows in `image` unless it is null; returns the warning count.
int decode(const std::string& bytes, int maxSide, RgbImage* image) {
    // Zeroed so that the destroy call finds a null memory manager, and does nothing, if libjpeg
    // jumps out before the decompressor is set up.
    jpeg_decompress_struct info = {};
    JpegGuard errors;
    installJpegGuard(&info, &errors);
    bool ok = readHeader(&info, &errors, &bytes);
    std::vector<unsigned char> scratch;
    std::string tooLarge;
    if (ok) {
        // The limit is compared in libjpeg's unsigned type, so maxSide must not be negative: the
        // cast would turn it into a huge bound. The message is stored, not thrown here, so that
        // the decompressor is released first.
        if (info.image_width > JDIMENSION(maxSide) || info.image_height > JDIMENSION(maxSide)) {
            tooLarge = "image of " + std::to_string(info.image_width) + " x " + std::to_string(info.image_height) +
                       " pixels is larger than " + std::to_string(maxSide) + " on a side";
        } else {
            bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
            // libjpeg turns YCCK into CMYK but neither of them into RGB, so both leave it as CMYK
            // and decodeRows finishes the conversion. The other spaces, grey included, are
            // requested as RGB.
            info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
            try {
                scratch.resize(size_t(info.image_width) * 4);
                if (image) {
                    image->width = int(info.image_width);
                    image->height = int(info.image_height);
                    image->pixels.assign(size_t(info.image_width) * info.image_height * 3, 0);
                }
            } catch (...) {
                // The decompressor is a plain C struct with no destructor, so a failed allocation
                // has to release it by hand before the exception leaves.
                jpeg_destroy_decompress(&info);
                throw;
            }
            RowSink sink{image, scratch.data()};
            ok = decodeRows(&info, &errors, &sink);
        }
    }
    jpeg_destroy_decompress(&info);
    // An oversized image leaves ok true, because its header was read well, so its text needs a
    // test of its own.
    if (!tooLarge.empty()) throw std::runtime_error(tooLarge);
    if (!ok) throw std::runtime_error(errors.message);
    return errors.warnings;
}

}  // namespace

// Stops after the header, so damage in the pixel data goes unnoticed here.
JpegFacts readJpegFacts(const std::string& bytes) {
    jpeg_decompress_struct info = {};
    JpegGuard errors;
    installJpegGuard(&info, &errors);
    bool ok = readHeader(&info, &errors, &bytes);
    JpegFacts facts;
    if (ok) {
        facts.width = int(info.image_width);
        facts.height = int(info.image_height);
        facts.colourSpace = colourSpaceName(info.jpeg_color_space);
        facts.progressive = info.progressive_mode != 0;
    }
    jpeg_destroy_decompress(&info);
    if (!ok) throw std::runtime_error(errors.message);
    return facts;
}

int checkJpegDecodes(const std::string& bytes, int maxSide) {
    return decode(bytes, maxSide, nullptr);
}

// Drops the warning count, so an image with recoverable damage is returned without notice;
// checkJpegDecodes reports that count.
RgbImage decodeJpegBytes(const std::string& bytes, int maxSide) {
    RgbImage image;
    decode(bytes, maxSide, &image);
    return image;
}

std::string encodePng(const std::vector<uint8_t>& pixels, int width, int height, int channels) {
    // libpng receives only a pointer and cannot check the length itself, so the buffer must match
    // exactly: 4 x 2 RGB pixels need 24 bytes.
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
    // With a null buffer this call only works out the size needed. The row stride of 0 means
    // tightly packed rows, top first.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr))
        throw std::runtime_error(std::string("PNG encoding failed: ") + image.message);
    std::string bytes(size, '\0');
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr))
        throw std::runtime_error(std::string("PNG encoding failed: ") + image.message);
    bytes.resize(size);
    return bytes;
}

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot open: " + std::strerror(errno));
    // The extra parentheses keep this line from being parsed as a function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error(path + ": cannot read");
    return bytes;
}
