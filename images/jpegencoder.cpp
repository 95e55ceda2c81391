// The program's JPEG encoder: RGB rows into a JPEG file in memory, with libjpeg. Fatal libjpeg
// errors go through the shared error manager and long-jump back into the plain C frame that
// called libjpeg; the C++ side throws only after libjpeg's state is released.
#include "images/jpegencoder.h"
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include "images/jpegguard.h"

namespace {

bool compress(jpeg_compress_struct* info, JpegGuard* errors, const uint8_t* rgb, int width, int height,
              int quality, bool fullColourResolution, bool progressive, unsigned char** output, unsigned long* outputSize) {
    if (setjmp(errors->jump)) return false;
    jpeg_create_compress(info);
    jpeg_mem_dest(info, output, outputSize);
    info->image_width = JDIMENSION(width);
    info->image_height = JDIMENSION(height);
    info->input_components = 3;
    info->in_color_space = JCS_RGB;
    jpeg_set_defaults(info);
    jpeg_set_quality(info, quality, TRUE);
    if (fullColourResolution)
        for (int i = 0; i < info->num_components; ++i) info->comp_info[i].h_samp_factor = info->comp_info[i].v_samp_factor = 1;
    if (progressive) jpeg_simple_progression(info);
    jpeg_start_compress(info, TRUE);
    while (info->next_scanline < info->image_height) {
        JSAMPROW row = const_cast<uint8_t*>(rgb) + size_t(info->next_scanline) * size_t(width) * 3;
        jpeg_write_scanlines(info, &row, 1);
    }
    jpeg_finish_compress(info);
    return true;
}

}  // namespace

std::string encodeJpeg(const std::vector<uint8_t>& rgb, int width, int height, int quality,
                       bool fullColourResolution, bool progressive) {
    if (width <= 0 || height <= 0 || rgb.size() != size_t(width) * size_t(height) * 3)
        throw std::invalid_argument("pixel buffer does not hold " + std::to_string(width) + " x " +
                                    std::to_string(height) + " RGB pixels");
    jpeg_compress_struct info = {};
    JpegGuard errors;
    info.err = initJpegGuard(&errors);
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
    bool ok = compress(&info, &errors, rgb.data(), width, height, quality, fullColourResolution, progressive, &output,
                       &outputSize);
    jpeg_destroy_compress(&info);
    std::string bytes;
    if (ok) bytes.assign(reinterpret_cast<char*>(output), outputSize);
    std::free(output);
    if (!ok) throw std::runtime_error(std::string("JPEG encoding failed: ") + errors.message);
    return bytes;
}
