// JPEG decoding with libjpeg. libjpeg reports fatal errors through a callback that must
// not return; it long-jumps back here, out of C code only, and the C++ side throws after
// libjpeg's state has been released, so no C++ frame is ever skipped by the jump.
#include "images/jpegimage.h"
#include <csetjmp>
#include <cstdio>
#include <stdexcept>
#include <vector>
#include "images/jpegguard.h"

namespace {

// The steps below are the only places that call into libjpeg. Each sets its own jump
// target and holds nothing that needs destruction, so a long jump out of libjpeg lands
// in a plain C frame that returns false.

bool readHeader(jpeg_decompress_struct* info, JpegGuard* errors, std::FILE* file) {
    if (setjmp(errors->jump)) return false;
    jpeg_create_decompress(info);
    limitJpegDecoder(info, errors);
    jpeg_stdio_src(info, file);
    jpeg_read_header(info, TRUE);
    // libjpeg converts grey-scale and colour YCbCr to RGB itself; CMYK and YCCK it can
    // only hand over as CMYK, which is converted below.
    if (info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK) {
        info->out_color_space = JCS_CMYK;
    } else {
        info->out_color_space = JCS_RGB;
    }
    return true;
}

bool startDecompress(jpeg_decompress_struct* info, JpegGuard* errors) {
    if (setjmp(errors->jump)) return false;
    jpeg_start_decompress(info);
    return true;
}

bool readRows(jpeg_decompress_struct* info, JpegGuard* errors, unsigned char* pixels, unsigned char* cmykRow) {
    if (setjmp(errors->jump)) return false;
    size_t width = info->output_width;
    while (info->output_scanline < info->output_height) {
        unsigned char* target = pixels + size_t(info->output_scanline) * width * 3;
        JSAMPROW row = cmykRow ? cmykRow : target;
        // A source that runs dry is padded by libjpeg, so no row is ever missing here.
        if (jpeg_read_scanlines(info, &row, 1) != 1) break;
        if (!cmykRow) continue;
        convertCmykRow(cmykRow, target, width, info->saw_Adobe_marker);
    }
    jpeg_finish_decompress(info);
    return true;
}

struct JpegDecoder {
    jpeg_decompress_struct info{};
    JpegGuard errors{};
    std::FILE* file = nullptr;

    JpegDecoder() { installJpegGuard(&info, &errors); }
    ~JpegDecoder() {
        jpeg_destroy_decompress(&info);
        if (file) std::fclose(file);
    }
};

}  // namespace

TDecodedImage decodeJpegFile(const std::string& path, int maxSide, int reservedBytesPerPixel) {
    TDecodedImage image;
    decodeJpegFile(path, maxSide, reservedBytesPerPixel, image);
    return image;
}

void decodeJpegFile(const std::string& path, int maxSide, int reservedBytesPerPixel, TDecodedImage& image) {
    JpegDecoder decoder;
    decoder.file = std::fopen(path.c_str(), "rb");
    if (!decoder.file) throw std::runtime_error("Cannot open image file " + path);
    auto failure = [&]() { return std::runtime_error("JPEG error in " + path + ": " + decoder.errors.message); };

    if (!readHeader(&decoder.info, &decoder.errors, decoder.file)) throw failure();
    checkImageSize(decoder.info.image_width, decoder.info.image_height, maxSide, path);
    if (!startDecompress(&decoder.info, &decoder.errors)) throw failure();

    image.width = int(decoder.info.output_width);
    image.height = int(decoder.info.output_height);
    image.bytesPerPixel = 3;
    allocatePixels(image, path, reservedBytesPerPixel);
    std::vector<unsigned char> cmykRow;
    if (decoder.info.out_color_space == JCS_CMYK) cmykRow.resize(size_t(image.width) * 4);

    if (!readRows(&decoder.info, &decoder.errors, image.pixels.data(), cmykRow.empty() ? nullptr : cmykRow.data())) {
        throw failure();
    }
}
