// Image fixtures for the image, material and tool tests: JPEG files written with libjpeg's compressor,
// PNG bytes written with libpng, and small pixel helpers (the texture state the tests read is in
// tests/support/gl/texture_state.h).
#pragma once
#include <png.h>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>
#include <jpeglib.h>

namespace testimages {

struct Rgb {
    int red, green, blue;
};

// Writes a JPEG of `width` x `height` whose pixel (x, y), y = 0 at the top, is `colour(x, y)`.
// Quality 100 without chroma subsampling, so flat areas decode within a few levels.
inline void writeJpeg(const std::string& path, int width, int height, const std::function<Rgb(int, int)>& colour,
                      J_COLOR_SPACE space = JCS_RGB) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + path);
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    int components = space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    for (int c = 0; c < info.num_components; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(size_t(width) * components);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Rgb value = colour(x, y);
            unsigned char* pixel = &row[size_t(x) * components];
            if (space == JCS_GRAYSCALE) {
                pixel[0] = (unsigned char)value.red;
            } else if (space == JCS_CMYK) {
                // Stored the Adobe way, inverted: 255 means no ink. Black ink stays 255 (none).
                pixel[0] = (unsigned char)value.red;
                pixel[1] = (unsigned char)value.green;
                pixel[2] = (unsigned char)value.blue;
                pixel[3] = 255;
            } else {
                pixel[0] = (unsigned char)value.red;
                pixel[1] = (unsigned char)value.green;
                pixel[2] = (unsigned char)value.blue;
            }
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

inline void writeSolidJpeg(const std::string& path, int width, int height, Rgb colour) {
    writeJpeg(path, width, height, [colour](int, int) { return colour; });
}

inline std::vector<unsigned char> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Encodes `pixels` (rows top first, `format` as libpng's simplified interface names it)
// as a PNG in memory.
inline std::vector<unsigned char> encodePng(int width, int height, png_uint_32 format,
                                            const std::vector<unsigned char>& pixels,
                                            const std::vector<unsigned char>& colourMap = {}, int mapEntries = 0) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = format;
    image.colormap_entries = png_uint_32(mapEntries);
    png_alloc_size_t size = 0;
    const void* map = colourMap.empty() ? nullptr : colourMap.data();
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, map)) {
        throw std::runtime_error(std::string("png size: ") + image.message);
    }
    std::vector<unsigned char> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, map)) {
        throw std::runtime_error(std::string("png write: ") + image.message);
    }
    bytes.resize(size);
    return bytes;
}

// A PNG in memory as libpng's simplified interface reads it: RGBA, rows top first. `error`
// holds libpng's reason and `rgba` is empty when it cannot be read.
struct DecodedPng {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    std::string error;
};

inline DecodedPng decodePngRgba(const unsigned char* data, size_t size) {
    DecodedPng result;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        result.error = image.message;
        return result;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        result.error = image.message;
        return result;
    }
    result.width = int(image.width);
    result.height = int(image.height);
    result.rgba = std::move(pixels);
    return result;
}

}  // namespace testimages
