// Writes a panorama of photographic-like faces for the benchmarks: each face mixes several
// octaves of smooth noise (broad shapes and detail at every scale) with a fine grain, so that
// it compresses like a photograph rather than like a flat synthetic picture. JPEG quality 90.
// Usage: bench_make_panorama OUTPUT.skl SIZE, or OUTPUT.jpg WIDTH for a 360° picture of
// WIDTH x WIDTH / 2 pixels made the same way.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>
#include "images/jpegencoder.h"

namespace {

// A lattice of random values, read with bilinear interpolation and wrapped at its edges.
class NoiseLattice {
public:
    // The values are drawn row by row from the caller's generator and advance it, so the order in
    // which lattices are built decides what each one holds.
    NoiseLattice(int cells, std::mt19937& random) : cells(cells), values(size_t(cells) * size_t(cells)) {
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        for (float& value : values) value = unit(random);
    }
    // Maps 0..1 across the whole lattice and blends the four surrounding values. With 4 cells and
    // u = 0.95, x is 3.8, so columns 3 and 4 are mixed, and column 4 wraps round to 0.
    float at(float u, float v) const {
        float x = u * float(cells), y = v * float(cells);
        int x0 = int(std::floor(x)), y0 = int(std::floor(y));
        float fx = x - float(x0), fy = y - float(y0);
        // Smoothstep weights hide the lattice.
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        float a = cell(x0, y0), b = cell(x0 + 1, y0), c = cell(x0, y0 + 1), d = cell(x0 + 1, y0 + 1);
        return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
    }

private:
    // The remainder of a negative number is negative in C++, hence the second step: with 4 cells,
    // -1 gives -1, then 3. Wrapping also makes the left and right edges of a 360° picture meet
    // without a seam, apart from the grain.
    float cell(int x, int y) const {
        x = ((x % cells) + cells) % cells;
        y = ((y % cells) + cells) % cells;
        return values[size_t(y) * size_t(cells) + size_t(x)];
    }
    int cells;
    std::vector<float> values;
};

// One generator feeds the octaves, then the hue, then the grain, so the same seed and size repeat
// the same pixels with a given standard library. Changing the order of the draws changes every
// picture.
std::vector<uint8_t> photoLike(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<NoiseLattice> octaves;
    // Cells double from 4 up to half the shorter side, which leaves at least two pixels per cell,
    // and stop at eight octaves. A side of 16 gets 4 and 8; a side of 2048 gets 4 to 512.
    for (int cells = 4; cells <= std::min(width, height) / 2 && octaves.size() < 8; cells *= 2)
        octaves.emplace_back(cells, random);
    NoiseLattice hue(3, random);
    std::normal_distribution<float> grain(0.0f, 4.0f);
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y) {
        // Sampling at pixel centres keeps v, and u below, strictly between 0 and 1.
        float v = (float(y) + 0.5f) / float(height);
        for (int x = 0; x < width; ++x) {
            float u = (float(x) + 0.5f) / float(width);
            float brightness = 0, amplitude = 1;
            for (const NoiseLattice& octave : octaves) {
                brightness += amplitude * octave.at(u, v);
                // Finer octaves weigh less. Eight of them sum to at most about 2.46, so base can
                // leave 0..255 by a wide margin.
                amplitude *= 0.6f;
            }
            float tint = hue.at(u, v);
            float base = 128 + 70 * brightness;
            // Tint pushes red and blue in opposite directions, and blue gains up to 20 more
            // towards the first row.
            float channels[3] = {base + 40 * tint, base + 10 * tint * tint, base - 40 * tint + 20 * (1 - v)};
            uint8_t* pixel = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
            for (int channel = 0; channel < 3; ++channel) {
                float value = channels[channel] + grain(random);
                // Clamped before the cast, because converting an out-of-range float to uint8_t is
                // undefined.
                pixel[channel] = uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
            }
        }
    }
    return rgb;
}

// Shifts fix the byte order whatever the host's is: 0x12345 is written as 45 23 01 00.
void writeLittleEndian32(std::FILE* file, uint32_t value) {
    unsigned char bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    std::fwrite(bytes, 1, 4, file);
}

// A 360° picture of width x width / 2 pixels, as a phone or camera saves one.
int writePicture(const std::string& path, int width) {
    std::string bytes = encodeJpeg(photoLike(width, width / 2, 4321u), width, width / 2, 90);
    std::string temporary = path + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    // The rename comes last, after the close has flushed the buffered bytes, so a failed write
    // leaves an earlier file at the path untouched.
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0 ||
        std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::perror(path.c_str());
        return 1;
    }
    std::printf("%s: %d x %d pixels, %zu bytes of JPEG\n", path.c_str(), width, width / 2, bytes.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.skl SIZE, or %s OUTPUT.jpg WIDTH (a 360° picture)\n", argv[0], argv[0]);
        return 2;
    }
    std::string output = argv[1];
    // The length test keeps size() - 4 from wrapping below zero.
    if (output.size() > 4 && output.compare(output.size() - 4, 4, ".jpg") == 0) {
        int width = std::atoi(argv[2]);
        // Text that is no number becomes 0 in atoi and is refused here. An even width makes the
        // height exactly half.
        if (width < 16 || width > 16384 || width % 2 != 0) {
            std::fprintf(stderr, "WIDTH must be even, 16..16384\n");
            return 2;
        }
        return writePicture(output, width);
    }
    int size = std::atoi(argv[2]);
    if (size < 16 || size > 8192) {
        std::fprintf(stderr, "SIZE must be 16..8192\n");
        return 2;
    }
    std::vector<std::string> faces;
    // Each face has its own fixed seed (1234, 9153, ...), so the six differ from each other but
    // repeat from run to run.
    for (int face = 0; face < 6; ++face) faces.push_back(encodeJpeg(photoLike(size, size, 1234u + unsigned(face) * 7919u), size, size, 90));
    std::string temporary = std::string(argv[1]) + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        std::perror(temporary.c_str());
        return 1;
    }
    // All six sizes go first, 24 bytes in all, then the images in the same order:
    // floorwork::readPanorama finds each image by adding up the sizes before it.
    for (const std::string& face : faces) writeLittleEndian32(file, uint32_t(face.size()));
    for (const std::string& face : faces) std::fwrite(face.data(), 1, face.size(), file);
    if (std::fclose(file) != 0 || std::rename(temporary.c_str(), argv[1]) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    size_t total = 0;
    for (const std::string& face : faces) total += face.size();
    std::printf("%s: six %d-pixel faces, %zu bytes of JPEG\n", argv[1], size, total);
    return 0;
}
