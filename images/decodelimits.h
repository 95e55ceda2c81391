// What one decode may take: the memory its pixels may fill, and a request to stop it from
// another thread. The decoders check the memory before they allocate anything of the image and
// look at the request between rows and between the scans of a progressive file, so that a decode
// asked to stop ends within milliseconds however large or hostile the file.
#pragma once
#include <atomic>
#include <stdexcept>
#include <string>

struct DecodeLimits {
    // The most bytes the decoded pixels may take (as the decoder holds them, at the scale it
    // decodes at); 0 leaves only the side limits.
    unsigned long long memoryBytes = 0;
    // Set (from any thread) to end the decode: it then throws DecodeStopped.
    const std::atomic<bool>* stop = nullptr;

    bool stopRequested() const { return stop && stop->load(std::memory_order_relaxed); }
};

// A decode ended because its DecodeLimits::stop was set; not a fault of the file.
class DecodeStopped : public std::runtime_error {
public:
    DecodeStopped() : std::runtime_error("the decoding was stopped") {}
};

// "12.5 GiB", "640 MiB", "12 KiB": a size in bytes as a user reads it.
std::string memorySizeText(unsigned long long bytes);

// The sentence for a picture of width x height pixels whose decoding would take `bytes` bytes,
// above the limit `limit`: "its 50000 × 25000 pixels would take 4.7 GiB decoded, more than the
// memory budget of 2.0 GiB".
std::string overBudgetText(long long width, long long height, unsigned long long bytes, unsigned long long limit);

struct TDecodedImage;

// Gives `image` the size width x height at `bytesPerPixel` and reserves (without filling) room
// for its pixels, which the rows decoded are appended to: refused first, naming `source`, when
// they would take more than `limits.memoryBytes`, and when the memory cannot be had.
void reserveDecodedPixels(TDecodedImage& image, int width, int height, int bytesPerPixel, const DecodeLimits& limits,
                          const std::string& source);
