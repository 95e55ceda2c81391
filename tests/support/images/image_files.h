// Image files of the kinds the panorama tool reads besides JPEG, written by libpng and libtiff
// themselves for the tests: 16-bit PNG without gamma information, and TIFF of 8 or 16 bits in
// strips or tiles; and an uncompressed TIFF written byte by byte with its directory first.
#pragma once
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>
#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "tests/support/core/temp_dir.h"

namespace testsupport {

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A 16-bit RGB PNG file of the 8-bit RGB pixels (each level times 257).
inline std::string png16(const std::vector<uint8_t>& pixels, int width, int height) {
    std::vector<uint16_t> wide(pixels.begin(), pixels.end());
    for (uint16_t& v : wide) v = uint16_t(v * 257);
    // libpng's simplified writer marks 16-bit data as linear light; stitchers' files carry no
    // gamma information, so the file is written by the full interface, without a gAMA chunk.
    std::string path = testsupport::makeTempDir() + "/sixteen.png";
    FILE* file = std::fopen(path.c_str(), "wb");
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(writer);
    if (setjmp(png_jmpbuf(writer))) {
        ADD_FAILURE() << "libpng could not write " << path;
        return "";
    }
    png_init_io(writer, file);
    png_set_IHDR(writer, info, width, height, 16, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writer, info);
    png_set_swap(writer);  // the rows below are in the machine's (little-endian) order
    for (int y = 0; y < height; ++y)
        png_write_row(writer, reinterpret_cast<png_const_bytep>(wide.data() + size_t(y) * width * 3));
    png_write_end(writer, nullptr);
    png_destroy_write_struct(&writer, &info);
    std::fclose(file);
    return readBytes(path);
}

// A TIFF file of the RGB pixels with `bits` 8 or 16 per sample, in strips of 5 rows or in tiles of
// 16 x 16 pixels, with the XMP packet `xmp` (tag 700) when it is not empty.
inline std::string tiff(const std::vector<uint8_t>& pixels, int width, int height, int bits, bool tiled,
                        const std::string& xmp = "") {
    std::string path = testsupport::makeTempDir() + "/picture.tif";
    TIFF* out = TIFFOpen(path.c_str(), "w");
    if (!out) {
        ADD_FAILURE() << "libtiff could not write " << path;
        return "";
    }
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    if (!xmp.empty()) TIFFSetField(out, TIFFTAG_XMLPACKET, uint32_t(xmp.size()), xmp.data());
    auto sample = [&](size_t i, std::vector<uint8_t>& into) {
        if (bits == 8) {
            into.push_back(pixels[i]);
        } else {
            uint16_t v = uint16_t(pixels[i] * 257);
            into.insert(into.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 2);
        }
    };
    if (tiled) {
        const int tile = 16;
        TIFFSetField(out, TIFFTAG_TILEWIDTH, tile);
        TIFFSetField(out, TIFFTAG_TILELENGTH, tile);
        for (int ty = 0; ty < height; ty += tile)
            for (int tx = 0; tx < width; tx += tile) {
                std::vector<uint8_t> block;
                for (int y = ty; y < ty + tile; ++y)
                    for (int x = tx; x < tx + tile; ++x)
                        for (int c = 0; c < 3; ++c) {
                            if (x < width && y < height) sample((size_t(y) * width + size_t(x)) * 3 + size_t(c), block);
                            else for (int b = 0; b < bits / 8; ++b) block.push_back(0);
                        }
                if (TIFFWriteTile(out, block.data(), uint32_t(tx), uint32_t(ty), 0, 0) < 0) ADD_FAILURE() << "tile";
            }
    } else {
        TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, 5);
        for (int y = 0; y < height; ++y) {
            std::vector<uint8_t> row;
            for (int i = 0; i < width * 3; ++i) sample(size_t(y) * width * 3 + size_t(i), row);
            if (TIFFWriteScanline(out, row.data(), uint32_t(y), 0) < 0) ADD_FAILURE() << "row " << y;
        }
    }
    TIFFClose(out);
    return readBytes(path);
}

// An uncompressed TIFF of `width` x `height` RGB pixels whose directory comes first, before its
// one strip (as cameras and image editors write them), so that a file cut short keeps it.
inline std::string directoryFirstTiff(const std::vector<uint8_t>& pixels, int width, int height) {
    std::string bytes("II*\0", 4);
    auto put16 = [&](uint16_t value) { bytes.append(reinterpret_cast<const char*>(&value), 2); };
    auto put32 = [&](uint32_t value) { bytes.append(reinterpret_cast<const char*>(&value), 4); };
    const uint16_t entries = 9;
    const uint32_t directoryAt = 8, bitsAt = directoryAt + 2 + entries * 12 + 4, stripAt = bitsAt + 6;
    put32(directoryAt);
    put16(entries);
    auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        put16(tag);
        put16(type);
        put32(count);
        put32(value);
    };
    const uint16_t shortType = 3, longType = 4;
    entry(256, longType, 1, uint32_t(width));
    entry(257, longType, 1, uint32_t(height));
    entry(258, shortType, 3, bitsAt);  // 8 bits a sample, the three values stored below
    entry(259, shortType, 1, 1);       // no compression
    entry(262, shortType, 1, 2);       // RGB
    entry(273, longType, 1, stripAt);
    entry(277, shortType, 1, 3);
    entry(278, longType, 1, uint32_t(height));
    entry(279, longType, 1, uint32_t(pixels.size()));
    put32(0);
    put16(8);
    put16(8);
    put16(8);
    bytes.append(reinterpret_cast<const char*>(pixels.data()), pixels.size());
    return bytes;
}

}  // namespace testsupport
