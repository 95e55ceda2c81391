// The program's one image type: 8-bit RGB or RGBA pixels in tightly packed rows, top row first
// unless a decoder is asked otherwise. The decoders hand it to the texture loaders, which upload
// it as it is, and the panorama tool resamples and encodes it. Also the size guards and in-place
// layout changes that work on it.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

struct TDecodedImage {
    int width = 0;
    int height = 0;
    int bytesPerPixel = 3;          // 3: red, green, blue; 4: red, green, blue, alpha
    bool hasTransparency = false;   // the file itself carries alpha (a channel or a transparent colour)
    std::vector<unsigned char> pixels;

    unsigned char* row(int y) { return pixels.data() + size_t(y) * size_t(width) * size_t(bytesPerPixel); }
    const unsigned char* row(int y) const {
        return pixels.data() + size_t(y) * size_t(width) * size_t(bytesPerPixel);
    }
};

// Refuses, before anything is allocated, an image whose declared sides exceed
// `maxSide` (the largest texture side OpenGL takes) or are not positive. `source`
// names the file or resource in the error.
void checkImageSize(long long width, long long height, int maxSide, const std::string& source);

// Sizes `image.pixels` for width x height x bytesPerPixel, with room for
// `reservedBytesPerPixel` per pixel so that a later addAlphaFromBrightness does not
// reallocate. Pixels already in the buffer keep their values (the decoders overwrite all). An
// allocation that fails becomes a std::runtime_error naming `source` (when not empty) and the
// size instead of std::bad_alloc.
void allocatePixels(TDecodedImage& image, const std::string& source, int reservedBytesPerPixel = 0);

// Gives every pixel alpha (R + G + B) / 3 (integer division), turning 3-byte pixels
// into 4-byte ones in place.
void addAlphaFromBrightness(TDecodedImage& image);

// Gives every pixel alpha 255, turning 3-byte pixels into 4-byte ones in place.
void addOpaqueAlpha(TDecodedImage& image);

// Turns 4-byte pixels into 3-byte ones in place, dropping alpha.
void dropAlpha(TDecodedImage& image);
