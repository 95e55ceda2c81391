// Size guards and in-place pixel layout changes shared by the image decoders and the
// texture loaders. The layout changes work inside the one pixel buffer, so converting an
// image for upload makes no second full-size copy.
#include "images/decodedimage.h"
#include <new>
#include <stdexcept>

namespace {

std::string sizeText(long long width, long long height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

std::string notHeld(const TDecodedImage& image, const std::string& source) {
    return (source.empty() ? std::string("Image") : "Image " + source) + " of " + sizeText(image.width, image.height) +
           " pixels cannot be held in memory";
}

}  // namespace

void checkImageSize(long long width, long long height, int maxSide, const std::string& source) {
    if (width <= 0 || height <= 0) {
        throw std::runtime_error("Image " + source + " has an invalid size of " + sizeText(width, height));
    }
    if (width > maxSide || height > maxSide) {
        throw std::runtime_error("Image " + source + " is too large: " + sizeText(width, height) +
                                 " pixels, the largest side allowed is " + std::to_string(maxSide));
    }
}

void allocatePixels(TDecodedImage& image, const std::string& source, int reservedBytesPerPixel) {
    size_t width = size_t(image.width), height = size_t(image.height);
    size_t depth = size_t(image.bytesPerPixel > reservedBytesPerPixel ? image.bytesPerPixel : reservedBytesPerPixel);
    size_t limit = image.pixels.max_size();
    if (width == 0 || height == 0 || height > limit / width || depth > limit / (width * height)) {
        throw std::runtime_error(notHeld(image, source));
    }
    try {
        // Every byte is written by the decoder, so a reused buffer is not cleared first: a
        // buffer at least this large is only shortened, which neither allocates nor writes.
        image.pixels.reserve(width * height * depth);
        image.pixels.resize(width * height * size_t(image.bytesPerPixel));
    } catch (const std::bad_alloc&) {
        throw std::runtime_error(notHeld(image, source));
    }
}

namespace {

// Turns 3-byte pixels into 4-byte ones in place, alpha from alphaOf(red, green, blue).
template <typename AlphaOf>
void addAlpha(TDecodedImage& image, AlphaOf alphaOf) {
    size_t count = size_t(image.width) * size_t(image.height);
    image.pixels.resize(count * 4);
    unsigned char* data = image.pixels.data();
    // Back to front, so that no pixel is overwritten before it has been moved.
    for (size_t index = count; index-- > 0;) {
        unsigned char red = data[index * 3], green = data[index * 3 + 1], blue = data[index * 3 + 2];
        data[index * 4] = red;
        data[index * 4 + 1] = green;
        data[index * 4 + 2] = blue;
        data[index * 4 + 3] = alphaOf(red, green, blue);
    }
    image.bytesPerPixel = 4;
}

unsigned char brightness(unsigned char red, unsigned char green, unsigned char blue) {
    return (unsigned char)((red + green + blue) / 3);
}

}  // namespace

void addAlphaFromBrightness(TDecodedImage& image) {
    if (image.bytesPerPixel == 4) {
        size_t count = size_t(image.width) * size_t(image.height);
        unsigned char* data = image.pixels.data();
        for (size_t index = 0; index < count; ++index)
            data[index * 4 + 3] = brightness(data[index * 4], data[index * 4 + 1], data[index * 4 + 2]);
        return;
    }
    if (image.bytesPerPixel == 3) addAlpha(image, brightness);
}

void addOpaqueAlpha(TDecodedImage& image) {
    if (image.bytesPerPixel == 3) addAlpha(image, [](unsigned char, unsigned char, unsigned char) {
        return (unsigned char)255;
    });
}

void dropAlpha(TDecodedImage& image) {
    if (image.bytesPerPixel != 4) return;
    size_t count = size_t(image.width) * size_t(image.height);
    unsigned char* data = image.pixels.data();
    for (size_t index = 0; index < count; ++index) {
        data[index * 3] = data[index * 4];
        data[index * 3 + 1] = data[index * 4 + 1];
        data[index * 3 + 2] = data[index * 4 + 2];
    }
    image.pixels.resize(count * 3);
    image.bytesPerPixel = 3;
}
