// The floor that the viewer is measured against: the least work that shows a cubic panorama
// with OpenGL. Decode six JPEG images with libjpeg straight into one reused RGB buffer,
// upload each with one glTexImage2D, draw six textured quads. Header-only, so that the minimal
// program links nothing but SDL2, OpenGL and libjpeg.
#pragma once
#include <GL/gl.h>
#include <GL/glu.h>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>
#include <jpeglib.h>

namespace floorwork {

struct JpegFailure {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] inline void onJpegError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1);
}

// Decodes `bytes` to RGB into `pixels` (grown when needed, never shrunk); false on any error.
inline bool decodeJpeg(const unsigned char* bytes, size_t size, std::vector<unsigned char>& pixels, int& width,
                       int& height) {
    jpeg_decompress_struct info{};
    JpegFailure failure{};
    info.err = jpeg_std_error(&failure.base);
    failure.base.error_exit = onJpegError;
    if (setjmp(failure.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    width = int(info.output_width);
    height = int(info.output_height);
    size_t rowBytes = size_t(width) * 3;
    if (pixels.size() < rowBytes * size_t(height)) pixels.resize(rowBytes * size_t(height));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + size_t(info.output_scanline) * rowBytes;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// Decodes and uploads one face into `texture`; false when the image cannot be decoded.
inline bool uploadFace(GLuint texture, const unsigned char* bytes, size_t size, std::vector<unsigned char>& pixels) {
    int width = 0, height = 0;
    if (!decodeJpeg(bytes, size, pixels, width, height)) return false;
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return true;
}

// The six faces of a cube around the eye (x right, y ahead, z up), each with its texture.
inline void drawSixQuads(const GLuint textures[6], int width, int height) {
    static const float corners[6][4][5] = {
        {{1, 1, -1, -1, -1}, {0, 1, -1, -1, 1}, {0, 0, 1, -1, 1}, {1, 0, 1, -1, -1}},
        {{0, 0, 1, 1, -1}, {1, 0, 1, 1, 1}, {1, 1, -1, 1, 1}, {0, 1, -1, 1, -1}},
        {{1, 1, 1, -1, -1}, {1, 0, 1, -1, 1}, {0, 0, 1, 1, 1}, {0, 1, 1, 1, -1}},
        {{0, 0, -1, 1, -1}, {0, 1, -1, 1, 1}, {1, 1, -1, -1, 1}, {1, 0, -1, -1, -1}},
        {{0, 1, -1, 1, 1}, {0, 0, 1, 1, 1}, {1, 0, 1, -1, 1}, {1, 1, -1, -1, 1}},
        {{1, 1, 1, 1, -1}, {1, 0, -1, 1, -1}, {0, 0, -1, -1, -1}, {0, 1, 1, -1, -1}},
    };
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(90.0, double(width) / double(height > 0 ? height : 1), 0.1, 500.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, 0, 0, 0, 10, 0, 0, 0, 1);
    glScalef(10, 10, 10);
    glEnable(GL_TEXTURE_2D);
    glColor3f(1, 1, 1);
    for (int face = 0; face < 6; ++face) {
        glBindTexture(GL_TEXTURE_2D, textures[face]);
        glBegin(GL_QUADS);
        for (const auto& corner : corners[face]) {
            glTexCoord2f(corner[0], corner[1]);
            glVertex3f(corner[2], corner[3], corner[4]);
        }
        glEnd();
    }
}

// The six images of a panorama file: six little-endian 32-bit sizes, then the images.
struct PanoramaBytes {
    std::vector<unsigned char> data;
    size_t offsets[6] = {};
    size_t sizes[6] = {};
};

inline bool readPanorama(const std::string& path, PanoramaBytes& panorama) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::fseek(file, 0, SEEK_END);
    long length = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    panorama.data.resize(length > 0 ? size_t(length) : 0);
    bool read = length > 24 && std::fread(panorama.data.data(), 1, panorama.data.size(), file) == panorama.data.size();
    std::fclose(file);
    if (!read) return false;
    size_t offset = 24;
    for (int face = 0; face < 6; ++face) {
        const unsigned char* size = panorama.data.data() + 4 * face;
        panorama.sizes[face] = size_t(size[0]) | size_t(size[1]) << 8 | size_t(size[2]) << 16 | size_t(size[3]) << 24;
        panorama.offsets[face] = offset;
        offset += panorama.sizes[face];
    }
    return offset <= panorama.data.size();
}

// The whole file at `path` into `bytes`; false when it cannot be read.
inline bool readFile(const std::string& path, std::vector<unsigned char>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::fseek(file, 0, SEEK_END);
    long length = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    bytes.resize(length > 0 ? size_t(length) : 0);
    bool read = length > 0 && std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    std::fclose(file);
    return read;
}

}  // namespace floorwork
