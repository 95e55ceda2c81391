// The demonstration panorama, computed per pixel in direction space: azimuth 0 looks along +Y
// (north, ahead at start), azimuth 90 degrees along +X (east); elevation is measured from the
// horizontal plane, Z up.
#include "tools/demoscene.h"
#include <algorithm>
#include <cmath>
#include "core/cubefaces.h"
#include "core/parallel.h"
#include "images/jpegencoder.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double degree = pi / 180.0;

struct Point2 {
    double u, v;
};

DemoColour mix(const DemoColour& a, const DemoColour& b, double t) {
    return {a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t, a.blue + (b.blue - a.blue) * t};
}

double smoothStep(double edge0, double edge1, double x) {
    double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// The signed difference a - b of two angles, in -pi..pi.
double angleDifference(double a, double b) {
    double d = std::fmod(a - b, 2 * pi);
    if (d > pi) d -= 2 * pi;
    if (d < -pi) d += 2 * pi;
    return d;
}

const DemoColour horizonSky{0.82, 0.88, 0.95};
const DemoColour zenithSky{0.16, 0.36, 0.74};

DemoColour sky(double azimuth, double elevation, double pixelAngle) {
    double height = std::clamp(elevation / (pi / 2), 0.0, 1.0);
    DemoColour colour = mix(horizonSky, zenithSky, std::pow(height, 0.6));
    // The sun stands north-east, 30 degrees high.
    const double sunAzimuth = 40 * degree, sunElevation = 30 * degree, sunRadius = 2.2 * degree;
    double cosine = std::sin(elevation) * std::sin(sunElevation) +
                    std::cos(elevation) * std::cos(sunElevation) * std::cos(azimuth - sunAzimuth);
    double distance = std::acos(std::clamp(cosine, -1.0, 1.0));
    double glow = 0.45 * std::exp(-distance / (10 * degree));
    colour = mix(colour, DemoColour{1.0, 0.9, 0.7}, std::min(glow, 1.0));
    double disc = 1.0 - smoothStep(sunRadius - pixelAngle, sunRadius + pixelAngle, distance);
    return mix(colour, DemoColour{1.0, 0.98, 0.88}, disc);
}

// Heights of the two hill ranges above the horizon, in radians; whole frequencies keep the
// profiles continuous all around.
double nearHills(double azimuth) {
    return std::max(0.004, 0.03 + 0.022 * std::sin(3 * azimuth + 0.5) + 0.012 * std::sin(7 * azimuth + 1.3) +
                               0.006 * std::sin(17 * azimuth + 2.1));
}

double farHills(double azimuth) {
    return 0.055 + 0.025 * std::sin(2 * azimuth + 2.0) + 0.012 * std::sin(5 * azimuth + 0.2) +
           0.005 * std::sin(11 * azimuth + 4.0);
}

// A repeatable pseudo-random number in 0..1 for a field of the ground.
double fieldNoise(int column, int row) {
    uint32_t h = uint32_t(column) * 73856093u ^ uint32_t(row) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return (h & 0xFFFF) / 65535.0;
}

DemoColour ground(const TCADVec3& direction, double elevation) {
    // Where the ray meets the ground 1.6 units below the eye.
    double reach = 1.6 / -direction.z;
    double x = direction.x * reach, y = direction.y * reach;
    double distance = std::hypot(x, y);
    // Fields of 3 by 3 units, each with its own shade of green and furrows in one of two directions.
    const double fieldSize = 3.0;
    int column = int(std::floor(x / fieldSize)), row = int(std::floor(y / fieldSize));
    double shade = fieldNoise(column, row);
    DemoColour field = mix(DemoColour{0.22, 0.40, 0.14}, DemoColour{0.45, 0.58, 0.22}, shade);
    if (fieldNoise(row, column) > 0.75) field = mix(field, DemoColour{0.62, 0.55, 0.30}, 0.7);  // ripe fields
    double across = fieldNoise(column + 7, row - 3) > 0.5 ? x : y;
    double furrows = 0.5 + 0.5 * std::sin(across * 2 * pi / 0.4);
    // Furrows fade out with distance before they get finer than the pixels.
    field = mix(field, DemoColour{field.red * 0.8, field.green * 0.8, field.blue * 0.8},
                furrows * std::exp(-distance / 8.0));
    // Paths between the fields.
    double toEdgeX = std::fabs(x - std::round(x / fieldSize) * fieldSize);
    double toEdgeY = std::fabs(y - std::round(y / fieldSize) * fieldSize);
    double path = (1.0 - smoothStep(0.04, 0.08, std::min(toEdgeX, toEdgeY))) * std::exp(-distance / 12.0);
    field = mix(field, DemoColour{0.70, 0.64, 0.50}, path);
    // A pale ring around the spot below the eye.
    double ring = 1.0 - smoothStep(0.04, 0.09, std::fabs(distance - 1.2));
    field = mix(field, DemoColour{0.85, 0.82, 0.70}, ring);
    // Haze towards the horizon, which also hides the pattern where it gets too fine.
    double haze = 1.0 - std::exp(-distance / 25.0);
    haze = std::max(haze, 1.0 - smoothStep(0.0, 2 * degree, -elevation));
    return mix(field, DemoColour{0.62, 0.70, 0.72}, haze);
}

// Letters drawn as strokes in a box 0.7 wide and 1 high.
struct Letter {
    double azimuth;
    std::vector<std::vector<Point2>> strokes;
};

const std::vector<Letter>& compassLetters() {
    static const std::vector<Letter> letters = {
        {0.0, {{{0.08, 0}, {0.08, 1}, {0.62, 0}, {0.62, 1}}}},
        {90 * degree, {{{0.62, 1}, {0.1, 1}, {0.1, 0}, {0.62, 0}}, {{0.1, 0.5}, {0.5, 0.5}}}},
        {180 * degree,
         {{{0.62, 0.88}, {0.5, 1}, {0.2, 1}, {0.08, 0.88}, {0.08, 0.62}, {0.2, 0.52}, {0.5, 0.48}, {0.62, 0.38},
           {0.62, 0.12}, {0.5, 0}, {0.2, 0}, {0.08, 0.12}}}},
        {-90 * degree, {{{0.0, 1}, {0.16, 0}, {0.35, 0.7}, {0.54, 0}, {0.7, 1}}}},
    };
    return letters;
}

double segmentDistance(Point2 p, Point2 a, Point2 b) {
    double du = b.u - a.u, dv = b.v - a.v;
    double t = std::clamp(((p.u - a.u) * du + (p.v - a.v) * dv) / (du * du + dv * dv), 0.0, 1.0);
    return std::hypot(p.u - a.u - t * du, p.v - a.v - t * dv);
}

// Paints a letter if the direction falls on one: white strokes with a dark rim.
DemoColour withLetters(DemoColour colour, double azimuth, double elevation, double pixelAngle) {
    const double letterHeight = 7 * degree, letterBottom = 6 * degree;
    const double halfWidth = 0.06, rim = 0.04;
    for (const Letter& letter : compassLetters()) {
        Point2 p{angleDifference(azimuth, letter.azimuth) / letterHeight + 0.35,
                 (elevation - letterBottom) / letterHeight};
        if (p.u < -0.2 || p.u > 0.9 || p.v < -0.2 || p.v > 1.2) continue;
        double distance = 1e9;
        for (const auto& stroke : letter.strokes)
            for (size_t i = 1; i < stroke.size(); ++i)
                distance = std::min(distance, segmentDistance(p, stroke[i - 1], stroke[i]));
        double soft = pixelAngle / letterHeight;
        double rimCover = 1.0 - smoothStep(halfWidth + rim - soft, halfWidth + rim + soft, distance);
        double strokeCover = 1.0 - smoothStep(halfWidth - soft, halfWidth + soft, distance);
        colour = mix(colour, DemoColour{0.10, 0.14, 0.28}, rimCover);
        colour = mix(colour, DemoColour{0.98, 0.98, 0.96}, strokeCover);
    }
    return colour;
}

}  // namespace

DemoColour demoSceneColour(const TCADVec3& direction, double pixelAngle) {
    TCADVec3 d = direction;
    normalize(d);
    double azimuth = std::atan2(d.x, d.y);
    double elevation = std::asin(std::clamp(d.z, -1.0, 1.0));
    DemoColour colour;
    if (elevation >= 0) {
        colour = sky(azimuth, elevation, pixelAngle);
        double far = farHills(azimuth), near = nearHills(azimuth);
        double farCover = 1.0 - smoothStep(far - pixelAngle, far + pixelAngle, elevation);
        DemoColour farColour = mix(DemoColour{0.50, 0.60, 0.70}, horizonSky, 0.3 * elevation / far);
        colour = mix(colour, farColour, farCover);
        double nearCover = 1.0 - smoothStep(near - pixelAngle, near + pixelAngle, elevation);
        DemoColour nearColour = mix(DemoColour{0.20, 0.36, 0.17}, DemoColour{0.32, 0.48, 0.25}, elevation / near);
        colour = mix(colour, nearColour, nearCover);
        // The hills meet the field in the same haze.
        colour = mix(colour, DemoColour{0.62, 0.70, 0.72}, 1.0 - smoothStep(0.0, 2 * degree, elevation));
    } else {
        colour = ground(d, elevation);
    }
    return withLetters(colour, azimuth, elevation, pixelAngle);
}

std::vector<uint8_t> renderDemoFace(int face, int size) {
    std::vector<uint8_t> pixels(size_t(size) * size_t(size) * 3);
    double pixelAngle = (pi / 2) / size;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Pixel centres; t = 0 is the top row of the image.
            DemoColour colour = demoSceneColour(cubeDirection(face, (x + 0.5) / size, (y + 0.5) / size), pixelAngle);
            uint8_t* pixel = &pixels[(size_t(y) * size_t(size) + size_t(x)) * 3];
            pixel[0] = uint8_t(std::lround(std::clamp(colour.red, 0.0, 1.0) * 255));
            pixel[1] = uint8_t(std::lround(std::clamp(colour.green, 0.0, 1.0) * 255));
            pixel[2] = uint8_t(std::lround(std::clamp(colour.blue, 0.0, 1.0) * 255));
        }
    }
    return pixels;
}

std::vector<std::string> makeDemoFaces(int size, int quality) {
    std::vector<std::string> faces(6);
    parallelFor(6, 6, [&](int face) { faces[size_t(face)] = encodeJpeg(renderDemoFace(face, size), size, size, quality); });
    return faces;
}

std::vector<uint8_t> renderDemoEquirect(int width) {
    int height = width / 2;
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 3);
    double pixelAngle = 2 * pi / width;
    parallelFor(height, hardwareThreads(), [&](int y) {
        double elevation = (0.5 - (y + 0.5) / height) * pi;
        for (int x = 0; x < width; ++x) {
            double azimuth = ((x + 0.5) / width - 0.5) * 2 * pi;
            TCADVec3 direction(std::sin(azimuth) * std::cos(elevation), std::cos(azimuth) * std::cos(elevation),
                               std::sin(elevation));
            DemoColour colour = demoSceneColour(direction, pixelAngle);
            uint8_t* pixel = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 3];
            pixel[0] = uint8_t(std::lround(std::clamp(colour.red, 0.0, 1.0) * 255));
            pixel[1] = uint8_t(std::lround(std::clamp(colour.green, 0.0, 1.0) * 255));
            pixel[2] = uint8_t(std::lround(std::clamp(colour.blue, 0.0, 1.0) * 255));
        }
    });
    return pixels;
}
