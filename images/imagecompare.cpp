// Picture measures and the box filter of images/imagecompare.h.
#include "images/imagecompare.h"
#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Scores how far two pictures differ, and averages pixel blocks into a smaller picture. Both
// measures first reject pictures whose sides, bytes per pixel or buffer lengths differ, which lets
// them walk the two buffers with one index. Alpha bytes, where present, count the same as colour
// bytes. The shrinker builds a new picture and leaves its input unchanged.
void checkSameLayout(const TDecodedImage& a, const TDecodedImage& b) {
    if (a.width != b.width || a.height != b.height || a.bytesPerPixel != b.bytesPerPixel ||
        a.pixels.size() != b.pixels.size())
        throw std::invalid_argument("pictures of " + std::to_string(a.width) + " x " + std::to_string(a.height) +
                                    " and " + std::to_string(b.width) + " x " + std::to_string(b.height) +
                                    " pixels (" + std::to_string(a.bytesPerPixel) + " and " +
                                    std::to_string(b.bytesPerPixel) + " bytes each) cannot be compared");
}

}  // namespace

double peakSignalToNoise(const TDecodedImage& got, const TDecodedImage& reference) {
    checkSameLayout(got, reference);
    double squares = 0;
    for (size_t i = 0; i < got.pixels.size(); ++i) {
        double difference = double(got.pixels[i]) - double(reference.pixels[i]);
        squares += difference * difference;
    }
    // Equal pictures, two empty ones included, leave here before a division by zero.
    if (squares == 0) return std::numeric_limits<double>::infinity();
    double meanSquare = squares / double(got.pixels.size());
    // If every byte is off by 5, the mean square is 25 and the result is about 34.15 dB.
    return 10.0 * std::log10(255.0 * 255.0 / meanSquare);
}

double meanAbsoluteDifference(const TDecodedImage& a, const TDecodedImage& b) {
    checkSameLayout(a, b);
    if (a.pixels.empty()) return 0;
    long long sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) sum += std::abs(int(a.pixels[i]) - int(b.pixels[i]));
    return double(sum) / double(a.pixels.size());
}

TDecodedImage boxShrink(const TDecodedImage& image, int factor) {
    // The factor is tested first, so the remainders are never taken with a zero divisor.
    if (factor < 1 || image.width % factor != 0 || image.height % factor != 0)
        throw std::invalid_argument("a picture of " + std::to_string(image.width) + " x " +
                                    std::to_string(image.height) + " pixels cannot be shrunk by " +
                                    std::to_string(factor));
    TDecodedImage shrunk;
    shrunk.width = image.width / factor;
    shrunk.height = image.height / factor;
    shrunk.bytesPerPixel = image.bytesPerPixel;
    const int channels = image.bytesPerPixel;
    shrunk.pixels.assign(size_t(shrunk.width) * size_t(shrunk.height) * size_t(channels), 0);
    // Holds one total per channel for a single output row and is cleared for the next, so the
    // working memory does not grow with the height.
    std::vector<unsigned> sums(size_t(shrunk.width) * size_t(channels));
    const unsigned count = unsigned(factor * factor);
    for (int y = 0; y < shrunk.height; ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        for (int dy = 0; dy < factor; ++dy) {
            const unsigned char* from = image.row(y * factor + dy);
            for (int x = 0; x < image.width; ++x)
                for (int c = 0; c < channels; ++c) sums[size_t(x / factor) * size_t(channels) + size_t(c)] += from[x * channels + c];
        }
        unsigned char* to = shrunk.row(y);
        // Adding half the count rounds to nearest: with factor 2, a sum of 10 gives (10 + 2) / 4 =
        // 3, where plain division would give 2.
        for (size_t i = 0; i < sums.size(); ++i) to[i] = static_cast<unsigned char>((sums[i] + count / 2) / count);
    }
    return shrunk;
}
