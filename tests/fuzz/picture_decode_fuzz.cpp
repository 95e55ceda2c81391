// Fuzz target: the decoding of a 360° picture's pixels, JPEG, PNG or TIFF, as `skl` and the
// picture loader call it, within a memory limit. Whatever the bytes, decoding either throws
// std::runtime_error or gives an image of a size inside the limits whose buffer holds exactly
// its rows.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include "images/decodedimage.h"
#include "images/decodelimits.h"
#include "images/imagefile.h"

namespace {

constexpr int maxSide = 16384;
// Far below what the fuzzer may use, so that a header claiming gigapixels is refused by the
// limit, as the viewer refuses it by its budget.
constexpr unsigned long long memoryLimit = 256ULL << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    DecodeLimits limits;
    limits.memoryBytes = memoryLimit;
    try {
        TDecodedImage image = decodeImageBytes(bytes, "fuzz", maxSide, limits);
        if (image.width <= 0 || image.height <= 0 || image.width > maxSide || image.height > maxSide) abort();
        const size_t expected = size_t(image.width) * size_t(image.height) * size_t(image.bytesPerPixel);
        if (image.pixels.size() != expected || expected > memoryLimit) abort();
    } catch (const std::runtime_error&) {
        // A refused picture: its sentence is the viewer's error.
    }
    return 0;
}
