// Cube faces from an equirectangular panorama and back, with footprint-sized Lanczos filtering.
#include "tools/cuberesample.h"
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <stdexcept>
#include "core/cadtypes.h"
#include "core/cubefaces.h"
#include "core/parallel.h"

namespace {

constexpr double pi = 3.14159265358979323846;

// Lanczos-3: a windowed sinc, sharper in its pass band than a cubic, with little ringing.
constexpr int kernelRadius = 3;
double lanczos(double t) {
    t = std::fabs(t);
    if (t < 1e-9) return 1;
    if (t >= kernelRadius) return 0;
    double x = pi * t;
    return kernelRadius * std::sin(x) * std::sin(x / kernelRadius) / (x * x);
}

// The kernel, tabulated finely enough that the steps stay far below one level of 8-bit colour.
constexpr int tableSteps = 4096;
const std::vector<float>& kernelTable() {
    static const std::vector<float> table = [] {
        std::vector<float> values(size_t(kernelRadius * tableSteps + 2));
        for (size_t i = 0; i < values.size(); ++i) values[i] = float(lanczos(double(i) / tableSteps));
        return values;
    }();
    return table;
}

inline double kernel(double t) {
    double position = std::fabs(t) * tableSteps;
    if (position >= kernelRadius * tableSteps) return 0;
    size_t index = size_t(position);
    double fraction = position - double(index);
    const std::vector<float>& table = kernelTable();
    return table[index] + fraction * (table[index + 1] - table[index]);
}

// Where an output pixel reads the source: its centre in source pixel units (pixel i's centre at
// i + 0.5) and the kernel's width along each source axis (1 = plain interpolation).
struct Footprint {
    double x, y, scaleX, scaleY;
};

// The kernel width for one source axis from the two derivatives of that source coordinate by the
// output pixel coordinates: the spread of the output pixel's image along that axis, divided by
// sqrt 2. Lanczos-3 at unit width already removes most of what lies above the source's Nyquist
// limit, so the kernel widens only once the footprint passes about 1.4 source pixels: where a
// cube face barely reduces the source (its centre, 1.27 pixels for the default size) widening would
// blur detail the face can still hold (it costs 0.1 dB against the analytic demo scene), while
// stronger reductions (towards the poles, or smaller faces) are averaged over their footprint.
double kernelScale(double derivativeAlongX, double derivativeAlongY, double largest) {
    return std::clamp(std::hypot(derivativeAlongX, derivativeAlongY) * std::sqrt(0.5), 1.0, largest);
}

// The tap weights of one output pixel; one set serves a whole row, reused from pixel to pixel.
struct Taps {
    std::vector<double> weightsX, weightsY;
    int firstX = 0, firstY = 0;

    void make(const Footprint& f) {
        fill(f.x, f.scaleX, firstX, weightsX);
        fill(f.y, f.scaleY, firstY, weightsY);
    }
    static void fill(double centre, double scale, int& first, std::vector<double>& weights) {
        double reach = kernelRadius * scale;
        first = int(std::ceil(centre - 0.5 - reach));
        int last = int(std::floor(centre - 0.5 + reach));
        weights.clear();
        for (int i = first; i <= last; ++i) weights.push_back(kernel((i + 0.5 - centre) / scale));
    }
};

// Filters one output pixel: `inside(i, j)` tells whether a tap's source pixel lies in the image
// as stored, `direct(i, j)` returns it then, `elsewhere(i, j)` finds it across an edge.
template <class Direct, class Elsewhere>
void filterPixel(const Taps& taps, bool allInside, Direct direct, Elsewhere elsewhere, uint8_t* out) {
    double red = 0, green = 0, blue = 0, total = 0;
    for (size_t b = 0; b < taps.weightsY.size(); ++b) {
        double wy = taps.weightsY[b];
        if (wy == 0) continue;
        int j = taps.firstY + int(b);
        double rowRed = 0, rowGreen = 0, rowBlue = 0, rowTotal = 0;
        if (allInside) {
            const uint8_t* p = direct(taps.firstX, j);
            for (double wx : taps.weightsX) {
                rowRed += wx * p[0];
                rowGreen += wx * p[1];
                rowBlue += wx * p[2];
                rowTotal += wx;
                p += 3;
            }
        } else {
            for (size_t a = 0; a < taps.weightsX.size(); ++a) {
                double wx = taps.weightsX[a];
                const uint8_t* p = elsewhere(taps.firstX + int(a), j);
                rowRed += wx * p[0];
                rowGreen += wx * p[1];
                rowBlue += wx * p[2];
                rowTotal += wx;
            }
        }
        red += wy * rowRed;
        green += wy * rowGreen;
        blue += wy * rowBlue;
        total += wy * rowTotal;
    }
    double scale = total != 0 ? 1.0 / total : 0.0;
    out[0] = uint8_t(std::clamp(std::lround(red * scale), 0L, 255L));
    out[1] = uint8_t(std::clamp(std::lround(green * scale), 0L, 255L));
    out[2] = uint8_t(std::clamp(std::lround(blue * scale), 0L, 255L));
}

}  // namespace

int defaultFaceSize(int equirectWidth) {
    double wanted = std::max(1.0, equirectWidth / pi);
    int exponent = int(std::lround(std::log2(wanted)));
    return 1 << std::clamp(exponent, 0, 12);
}

std::vector<TDecodedImage> cubeFromEquirect(const TDecodedImage& equirect, int faceSize, int threads,
                                            const RowsDone& rowsDone, const EquirectPlacement& placement) {
    std::atomic<int> finished{0};
    const int width = equirect.width, height = equirect.height;
    if (width < 2 || height < 1 || faceSize < 1) throw std::invalid_argument("empty image or face size");
    SphereCoverage area = placement.coverage;
    if (area.fullWidth <= 0 || area.fullHeight <= 0 || area.width <= 0 || area.height <= 0)
        area = SphereCoverage{width, height, 0, 0, width, height};
    std::vector<TDecodedImage> faces(6);
    for (TDecodedImage& face : faces) {
        face.width = face.height = faceSize;
        face.pixels.assign(size_t(faceSize) * faceSize * 3, 0);
    }
    // Picture pixels per full-panorama pixel, along each axis.
    const double pictureX = double(width) / area.width, pictureY = double(height) / area.height;
    const double toColumn = pictureX * area.fullWidth / (2 * pi), toRow = pictureY * area.fullHeight / pi;
    // A footprint wider than the image's full circle adds nothing but cost.
    const double widestX = std::max(1.0, width / 4.0), widestY = std::max(1.0, height / 4.0);
    const int halfTurn = width / 2;
    // Where the picture goes all the way round, its edges meet and its top and bottom rows
    // (when they are the poles) continue across them; elsewhere its edge pixels are repeated.
    const bool allRound = area.width == area.fullWidth;
    const bool overTop = allRound && area.top == 0;
    const bool overBottom = allRound && area.top + area.height == area.fullHeight;
    const double turns = placement.heading / 360.0;
    auto direct = [&](int i, int j) { return equirect.row(j) + size_t(i) * 3; };
    auto elsewhere = [&](int i, int j) {
        if (j < 0) {
            if (overTop) {
                j = -1 - j;
                i += halfTurn;
            }
        } else if (j >= height) {
            if (overBottom) {
                j = 2 * height - 1 - j;
                i += halfTurn;
            }
        }
        j = std::clamp(j, 0, height - 1);
        if (allRound) {
            i %= width;
            if (i < 0) i += width;
        } else {
            i = std::clamp(i, 0, width - 1);
        }
        return equirect.row(j) + size_t(i) * 3;
    };
    parallelFor(6 * faceSize, threads, [&](int index) {
        Taps taps;
        int face = index / faceSize, y = index % faceSize;
        const CubeFacePlane& plane = cubeFacePlane(face);
        TCADVec3 perX = (1.0 / faceSize) * plane.alongS, perY = (1.0 / faceSize) * plane.alongT;
        uint8_t* out = faces[size_t(face)].row(y);
        for (int x = 0; x < faceSize; ++x, out += 3) {
            TCADVec3 d = plane.origin + (x + 0.5) * perX + (y + 0.5) * perY;
            double horizontal2 = d.x * d.x + d.y * d.y, horizontal = std::sqrt(horizontal2);
            double length2 = horizontal2 + d.z * d.z;
            double azimuth = std::atan2(d.x, d.y), elevation = std::atan2(d.z, horizontal);
            // Where the direction lies in the full panorama, in its pixels.
            double around = azimuth / (2 * pi) + 0.5 + turns;
            around -= std::floor(around);
            double fullX = around * area.fullWidth, fullY = (0.5 - elevation / pi) * area.fullHeight;
            bool uncovered = (!allRound && (fullX < area.left || fullX >= area.left + area.width)) ||
                             (!overTop && fullY < area.top) || (!overBottom && fullY >= area.top + area.height);
            if (uncovered) continue;  // the face's pixels start black
            // Derivatives of azimuth and elevation along a direction change e.
            double safe2 = std::max(horizontal2, 1e-24), safe = std::max(horizontal, 1e-12);
            auto azimuthChange = [&](TCADVec3 e) { return (d.y * e.x - d.x * e.y) / safe2; };
            auto elevationChange = [&](TCADVec3 e) {
                return (horizontal2 * e.z - d.z * (d.x * e.x + d.y * e.y)) / (safe * length2);
            };
            Footprint f;
            f.x = (fullX - area.left) * pictureX;
            f.y = (fullY - area.top) * pictureY;
            f.scaleX = kernelScale(toColumn * azimuthChange(perX), toColumn * azimuthChange(perY), widestX);
            f.scaleY = kernelScale(toRow * elevationChange(perX), toRow * elevationChange(perY), widestY);
            taps.make(f);
            bool allInside = taps.firstX >= 0 && taps.firstX + int(taps.weightsX.size()) <= width &&
                             taps.firstY >= 0 && taps.firstY + int(taps.weightsY.size()) <= height;
            filterPixel(taps, allInside, direct, elsewhere, out);
        }
        if (rowsDone) rowsDone(++finished);
    });
    return faces;
}

TDecodedImage equirectFromCube(const std::vector<TDecodedImage>& faces, int width, int threads,
                               const RowsDone& rowsDone) {
    std::atomic<int> finished{0};
    if (faces.size() != 6) throw std::invalid_argument("a cube has six faces");
    const int side = faces[0].width;
    for (const TDecodedImage& face : faces)
        if (face.width != side || face.height != side || side < 1)
            throw std::invalid_argument("the faces must be square and of one size");
    if (width < 2 || width % 2 != 0) throw std::invalid_argument("the width must be even");
    TDecodedImage equirect;
    equirect.width = width;
    equirect.height = width / 2;
    equirect.pixels.assign(size_t(equirect.width) * equirect.height * 3, 0);
    const int height = equirect.height;
    const double widest = std::max(1.0, side / 4.0);
    parallelFor(height, threads, [&](int y) {
        Taps taps;
        double elevation = (0.5 - (y + 0.5) / height) * pi;
        double ce = std::cos(elevation), se = std::sin(elevation);
        uint8_t* out = equirect.row(y);
        for (int x = 0; x < width; ++x, out += 3) {
            double azimuth = ((x + 0.5) / width - 0.5) * 2 * pi;
            double ca = std::cos(azimuth), sa = std::sin(azimuth);
            TCADVec3 d{sa * ce, ca * ce, se};
            // Changes of the direction per output pixel, right and down.
            TCADVec3 perX = (2 * pi / width) * TCADVec3{ca * ce, -sa * ce, 0};
            TCADVec3 perY = (-pi / height) * TCADVec3{-sa * se, -ca * se, ce};
            int current = cubeFaceOf(d);
            const CubeFacePlane& plane = cubeFacePlane(current);
            double depth = dot(d, plane.normal);
            TCADVec3 onPlane = (1.0 / depth) * d;
            TCADVec3 fromOrigin = onPlane - plane.origin;
            // Texture coordinates move with the point on the face's plane.
            auto planeChange = [&](TCADVec3 e) { return (1.0 / depth) * (e - dot(e, plane.normal) * onPlane); };
            TCADVec3 moveX = planeChange(perX), moveY = planeChange(perY);
            double toPixels = side / 4.0;  // the edges have length 2, so dot / 4 is the coordinate
            Footprint f;
            f.x = dot(fromOrigin, plane.alongS) * toPixels;
            f.y = dot(fromOrigin, plane.alongT) * toPixels;
            f.scaleX = kernelScale(dot(moveX, plane.alongS) * toPixels, dot(moveY, plane.alongS) * toPixels, widest);
            f.scaleY = kernelScale(dot(moveX, plane.alongT) * toPixels, dot(moveY, plane.alongT) * toPixels, widest);
            taps.make(f);
            const TDecodedImage& image = faces[size_t(current)];
            auto direct = [&](int i, int j) { return image.row(j) + size_t(i) * 3; };
            // A texel beyond the face's edge is the one the cube shows in that direction.
            auto elsewhere = [&](int i, int j) {
                if (i >= 0 && i < side && j >= 0 && j < side) return image.row(j) + size_t(i) * 3;
                TCADVec3 beyond = plane.origin + ((i + 0.5) / side) * plane.alongS + ((j + 0.5) / side) * plane.alongT;
                int other = cubeFaceOf(beyond);
                const CubeFacePlane& otherPlane = cubeFacePlane(other);
                TCADVec3 point = (1.0 / dot(beyond, otherPlane.normal)) * beyond - otherPlane.origin;
                int u = std::clamp(int(std::floor(dot(point, otherPlane.alongS) * toPixels)), 0, side - 1);
                int v = std::clamp(int(std::floor(dot(point, otherPlane.alongT) * toPixels)), 0, side - 1);
                return faces[size_t(other)].row(v) + size_t(u) * 3;
            };
            bool allInside = taps.firstX >= 0 && taps.firstX + int(taps.weightsX.size()) <= side &&
                             taps.firstY >= 0 && taps.firstY + int(taps.weightsY.size()) <= side;
            filterPixel(taps, allInside, direct, elsewhere, out);
        }
        if (rowsDone) rowsDone(++finished);
    });
    return equirect;
}
