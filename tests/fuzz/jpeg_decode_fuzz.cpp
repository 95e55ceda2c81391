// Fuzz target: the JPEG decoder of the texture loader, up to the upload buffer. Whatever
// the bytes, decoding either throws std::runtime_error or gives an image of a size inside
// the limit whose buffer holds exactly its pixels, and the alpha added for a texture with
// alpha stays inside that buffer.
#include <sys/mman.h>
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include "images/decodedimage.h"
#include "images/jpegdecoder.h"

namespace {

// The viewer's limit is the largest texture side of the context (16384 with Mesa's
// software renderer); the fuzzer keeps the same limit.
constexpr int maxSide = 16384;

int imageFile() {
    static int descriptor = memfd_create("fuzz-face.jpg", 0);
    if (descriptor < 0) abort();
    return descriptor;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int descriptor = imageFile();
    if (ftruncate(descriptor, 0) != 0 || pwrite(descriptor, data, size, 0) != ssize_t(size)) abort();
    std::string path = "/proc/self/fd/" + std::to_string(descriptor);
    // The last byte picks the alpha variant, so that both upload layouts are exercised.
    bool withAlpha = size > 0 && (data[size - 1] & 1);
    try {
        TDecodedImage image = decodeJpegFile(path, maxSide, withAlpha ? 4 : 3);
        if (image.width <= 0 || image.height <= 0 || image.width > maxSide || image.height > maxSide) abort();
        if (image.pixels.size() != size_t(image.width) * size_t(image.height) * 3) abort();
        if (withAlpha) {
            addAlphaFromBrightness(image);
            if (image.pixels.size() != size_t(image.width) * size_t(image.height) * 4) abort();
        }
    } catch (const std::runtime_error&) {
        // A refused image: the error box's case.
    }
    return 0;
}
