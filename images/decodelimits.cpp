// Sizes as a user reads them, for the decoders' refusals.
#include "images/decodelimits.h"
#include "images/decodedimage.h"
#include <cstdio>

// Words byte counts as short sizes and refuses a decode whose pixels would not fit its budget. The
// reservation records the image's layout, compares the byte total with the limit and only then
// asks for memory; the size text feeds the refusal message.
std::string memorySizeText(unsigned long long bytes) {
    const char* units[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
    double value = double(bytes);
    int unit = 0;
    // Stops at TiB, the last unit in the table; 1536 bytes take one pass and become 1.5 KiB.
    while (value >= 1024.0 && unit < 4) {
        value /= 1024.0;
        ++unit;
    }
    char text[32];
    if (unit == 0) std::snprintf(text, sizeof text, "%llu bytes", bytes);
    else if (value < 10.0) std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    else std::snprintf(text, sizeof text, "%.0f %s", value, units[unit]);
    return text;
}

std::string overBudgetText(long long width, long long height, unsigned long long bytes, unsigned long long limit) {
    return "its " + std::to_string(width) + " × " + std::to_string(height) + " pixels would take " +
           memorySizeText(bytes) + " decoded, more than the memory budget of " + memorySizeText(limit);
}

void reserveDecodedPixels(TDecodedImage& image, int width, int height, int bytesPerPixel, const DecodeLimits& limits,
                          const std::string& source) {
    image.width = width;
    image.height = height;
    image.bytesPerPixel = bytesPerPixel;
    // Widened before multiplying: 50000 x 25000 x 4 is 5,000,000,000, which a 32-bit int cannot
    // hold.
    const unsigned long long pixelBytes =
        (unsigned long long)bytesPerPixel * (unsigned long long)width * (unsigned long long)height;
    if (limits.memoryBytes && pixelBytes > limits.memoryBytes)
        throw std::runtime_error(source + ": " + overBudgetText(width, height, pixelBytes, limits.memoryBytes));
    try {
        // The buffer should come in empty: reserve leaves its size alone, so appended rows would
        // land after old pixels.
        image.pixels.reserve(size_t(pixelBytes));
    } catch (const std::exception&) {
        throw std::runtime_error(source + ": is too large to decode (no memory for " + std::to_string(width) + " × " +
                                 std::to_string(height) + " pixels)");
    }
}
