// The CPU mip chain (see images/mipchain.h).
#include "images/mipchain.h"
#include <algorithm>
#include <cstddef>
#include "core/parallel.h"

// Each mip level is made from the one above it, not from the base. The chain loop sizes an empty
// level, has bands of its rows filled in parallel, then stores it as the source of the next. Bands
// write separate rows and only read the source, so they share no state that needs a lock.
int halvedSide(int side) { return std::max(1, side / 2); }

TDecodedImage halvedImageOf(const TDecodedImage& source) {
    TDecodedImage target;
    target.width = halvedSide(source.width);
    target.height = halvedSide(source.height);
    target.bytesPerPixel = source.bytesPerPixel;
    target.hasTransparency = source.hasTransparency;
    target.pixels.resize(size_t(target.width) * size_t(target.height) * size_t(target.bytesPerPixel));
    return target;
}

void halveRows(const TDecodedImage& source, TDecodedImage& target, int firstRow, int rowCount) {
    const int channels = source.bytesPerPixel;
    // A side that does not shrink (1 pixel) reads its one source pixel twice.
    const int columnStep = source.width > 1 ? channels : 0;
    // With a height of 1 the only y is 0, so upper and lower are the same row and its pixels count
    // twice.
    const bool rowsShrink = source.height > 1;
    const int lastRow = std::min(target.height, firstRow + rowCount);
    for (int y = firstRow; y < lastRow; ++y) {
        const unsigned char* upper = source.row(rowsShrink ? 2 * y : y);
        const unsigned char* lower = source.row(rowsShrink ? 2 * y + 1 : y);
        unsigned char* out = target.row(y);
        for (int x = 0; x < target.width; ++x) {
            const size_t left = size_t(source.width > 1 ? 2 * x : x) * size_t(channels);
            for (int c = 0; c < channels; ++c) {
                const size_t at = left + size_t(c);
                unsigned sum = unsigned(upper[at]) + upper[at + size_t(columnStep)] + lower[at] +
                               lower[at + size_t(columnStep)];
                // Adding 2 rounds to nearest: a sum of 2 gives 1, and the largest, 1020, gives
                // 255, so the cast never wraps.
                out[size_t(x) * size_t(channels) + size_t(c)] = static_cast<unsigned char>((sum + 2) / 4);
            }
        }
    }
}

std::vector<TDecodedImage> boxFilteredChain(const TDecodedImage& base, int threads) {
    std::vector<TDecodedImage> levels;
    const TDecodedImage* above = &base;
    while (above->width > 1 || above->height > 1) {
        TDecodedImage level = halvedImageOf(*above);
        // Bands of rows, so that every core gets a share of the large levels.
        constexpr int bandRows = 64;
        // Rounds up: 130 rows make 3 bands, and halveRows cuts the last to 2 rows.
        const int bands = (level.height + bandRows - 1) / bandRows;
        const TDecodedImage& source = *above;
        parallelFor(bands, threads,
                    [&](int band) { halveRows(source, level, band * bandRows, bandRows); });
        levels.push_back(std::move(level));
        // Must follow the push, which can reallocate the vector and leave the old pointer
        // dangling.
        above = &levels.back();
    }
    return levels;
}
