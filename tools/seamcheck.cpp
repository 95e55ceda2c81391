// The seam check: the geometry of the twelve edges from the face table, the differences across
// them, and the search over one face's orientations and swaps for a fix.
#include "tools/seamcheck.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include "core/cubefaces.h"
#include "core/parallel.h"
#include "images/jpegdecoder.h"

namespace {

// The smallest side the faces are reduced to for measuring.
constexpr int smallestMeasuredSide = 64;
// The search compares this many pixels along each edge.
constexpr int searchSamples = 32;
// An edge meets when its difference is below this plus `textureFactor` times the differences
// between neighbouring pixels along the edge inside the faces.
constexpr double baseLimit = 8.0;
constexpr double textureFactor = 3.0;

struct Pixel {
    int face, x, y;
};

// One pixel pair across an edge, with the pixel one further inside on each side.
struct EdgeSample {
    Pixel a, aInside, b, bInside;
};

struct EdgeGeometry {
    int faceA, faceB;
    std::vector<EdgeSample> samples;
};

Pixel pixelAt(const TCADVec3& direction, int side) {
    int face;
    double s, t;
    cubeFaceAt(direction, face, s, t);
    auto index = [side](double c) { return std::clamp(int(std::floor(c * side)), 0, side - 1); };
    return {face, index(s), index(t)};
}

// The twelve edges of faces `side` pixels square: for each pixel along each edge of each face,
// the pixel of the neighbouring face across it.
std::vector<EdgeGeometry> edgeGeometry(int side) {
    std::vector<EdgeGeometry> edges;
    const double pixel = 2.0 / side;  // a pixel's width on the cube's surface
    for (int face = 0; face < 6; ++face) {
        const TCADVec3 normal = cubeFacePlane(face).normal;
        for (int edge = 0; edge < 4; ++edge) {
            EdgeGeometry geometry{face, -1, {}};
            for (int i = 0; i < side; ++i) {
                double along = (i + 0.5) / side;
                double s = edge == 0 ? along : edge == 1 ? along : edge == 2 ? 0.0 : 1.0;
                double t = edge == 0 ? 0.0 : edge == 1 ? 1.0 : along;
                // The border pixel, and the one next to it inside.
                int x = int(std::floor(s * side)), y = int(std::floor(t * side));
                x = std::clamp(x, 0, side - 1), y = std::clamp(y, 0, side - 1);
                int inX = x + (edge == 2 ? 1 : edge == 3 ? -1 : 0), inY = y + (edge == 0 ? 1 : edge == 1 ? -1 : 0);
                TCADVec3 onEdge = cubeDirection(face, s, t);
                Pixel b = pixelAt(onEdge - scaled(pixel / 2, normal), side);
                Pixel bInside = pixelAt(onEdge - scaled(1.5 * pixel, normal), side);
                geometry.faceB = b.face;
                geometry.samples.push_back({{face, x, y}, {face, inX, inY}, b, bInside});
            }
            if (geometry.faceB > face) edges.push_back(std::move(geometry));
        }
    }
    return edges;
}

// The pixel of the square image `side` wide at (x, y) after `transform`: where it comes from.
void sourcePixel(ImageTransform transform, int side, int x, int y, int& sx, int& sy) {
    const int last = side - 1;
    switch (transform) {
    case ImageTransform::None: sx = x, sy = y; return;
    case ImageTransform::MirrorLeftRight: sx = last - x, sy = y; return;
    case ImageTransform::MirrorTopBottom: sx = x, sy = last - y; return;
    case ImageTransform::Rotate180: sx = last - x, sy = last - y; return;
    case ImageTransform::Transpose: sx = y, sy = x; return;
    case ImageTransform::Rotate90: sx = y, sy = last - x; return;
    case ImageTransform::Rotate270: sx = last - y, sy = x; return;
    case ImageTransform::Transverse: sx = last - y, sy = last - x; return;
    }
}

class Measure {
public:
    Measure(const std::vector<TDecodedImage>& faces) : faces(faces), side(faces[0].width), geometry(edgeGeometry(side)) {}

    // The twelve edges of the faces as `placements` arrange them, from every `stride`th sample.
    std::vector<SeamEdge> edges(const CubePlacements& placements, int stride) const {
        std::vector<SeamEdge> result;
        for (const EdgeGeometry& edge : geometry) {
            double across = 0, inside = 0;
            int count = 0;
            for (size_t i = size_t(stride / 2); i < edge.samples.size(); i += size_t(stride)) {
                const EdgeSample& sample = edge.samples[i];
                const unsigned char* a = at(placements, sample.a);
                const unsigned char* b = at(placements, sample.b);
                across += levels(a, b);
                inside += (levels(a, at(placements, sample.aInside)) + levels(b, at(placements, sample.bInside))) / 2;
                ++count;
            }
            SeamEdge seam;
            seam.faceA = edge.faceA;
            seam.faceB = edge.faceB;
            seam.difference = across / count;
            seam.limit = baseLimit + textureFactor * inside / count;
            result.push_back(seam);
        }
        return result;
    }

    int stride() const { return std::max(1, side / searchSamples); }

private:
    const unsigned char* at(const CubePlacements& placements, const Pixel& pixel) const {
        const FacePlacement& placement = placements[size_t(pixel.face)];
        int sx = 0, sy = 0;
        sourcePixel(placement.transform, side, pixel.x, pixel.y, sx, sy);
        return faces[size_t(placement.square)].row(sy) + size_t(sx) * 3;
    }
    static double levels(const unsigned char* p, const unsigned char* q) {
        return (std::abs(int(p[0]) - int(q[0])) + std::abs(int(p[1]) - int(q[1])) + std::abs(int(p[2]) - int(q[2]))) /
               3.0;
    }

    const std::vector<TDecodedImage>& faces;
    int side;
    std::vector<EdgeGeometry> geometry;
};

bool allMeet(const std::vector<SeamEdge>& edges) {
    for (const SeamEdge& edge : edges)
        if (edge.off()) return false;
    return true;
}

double total(const std::vector<SeamEdge>& edges) {
    double sum = 0;
    for (const SeamEdge& edge : edges) sum += edge.difference;
    return sum;
}

std::string faceName(int face) { return "face " + std::to_string(face) + " (" + sklFaceNames[face] + ")"; }

struct Candidate {
    CubePlacements placements;
    std::string text;
};

CubePlacements identity() {
    CubePlacements placements;
    for (int i = 0; i < 6; ++i) placements[size_t(i)] = {i, ImageTransform::None};
    return placements;
}

// Every turn or mirror of one face, every swap of two (each turned any way), and the six faces
// taken as a cube map in px nx py ny pz nz order.
std::vector<Candidate> candidates() {
    std::vector<Candidate> list;
    for (int face = 0; face < 6; ++face)
        for (ImageTransform transform : allImageTransforms) {
            if (transform == ImageTransform::None) continue;
            CubePlacements placements = identity();
            placements[size_t(face)].transform = transform;
            list.push_back({placements, faceName(face) + ": " + transformAction(transform)});
        }
    for (int a = 0; a < 6; ++a)
        for (int b = a + 1; b < 6; ++b)
            for (ImageTransform ta : allImageTransforms)
                for (ImageTransform tb : allImageTransforms) {
                    CubePlacements placements = identity();
                    placements[size_t(a)] = {b, ta};
                    placements[size_t(b)] = {a, tb};
                    std::string text = "swap " + faceName(a) + " and " + faceName(b);
                    if (ta != ImageTransform::None) text += std::string(", then face ") + std::to_string(a) + ": " + transformAction(ta);
                    if (tb != ImageTransform::None) text += std::string(", then face ") + std::to_string(b) + ": " + transformAction(tb);
                    list.push_back({placements, text});
                }
    list.push_back({placementsOf(cubemapSquares(CubemapAhead::PZ)),
                    "the faces are a cube map in px nx py ny pz nz order: rearrange them as skl pack --from cubemap "
                    "does"});
    return list;
}

}  // namespace

bool SeamCheck::meets() const { return allMeet(edges); }

SeamCheck checkSeams(const std::vector<std::string>& faceJpegs, int maxSide) {
    SeamCheck check;
    if (faceJpegs.size() != 6) return check;
    std::vector<TDecodedImage> faces(6);
    try {
        JpegFacts first = readJpegFacts(faceJpegs[0]);
        if (first.width != first.height || first.width < 2) return check;
        for (const std::string& face : faceJpegs) {
            JpegFacts facts = readJpegFacts(face);
            if (facts.width != first.width || facts.height != first.height) return check;
        }
        std::vector<std::string> errors(6);
        parallelFor(6, 6, [&](int i) {
            try {
                faces[size_t(i)] = decodeJpegBytes(faceJpegs[size_t(i)], maxSide, smallestMeasuredSide);
            } catch (const std::exception& error) {
                errors[size_t(i)] = error.what();
            }
        });
        for (const std::string& error : errors)
            if (!error.empty()) return check;
    } catch (const std::exception&) {
        return check;
    }
    for (const TDecodedImage& face : faces)
        if (face.width != faces[0].width || face.height != faces[0].width || face.width < 2) return check;
    Measure measure(faces);
    check.measured = true;
    check.scaledSide = faces[0].width;
    check.edges = measure.edges(identity(), 1);
    if (check.meets()) return check;
    // The search on a few pixels of each edge, the best that meets confirmed on all of them.
    const std::vector<Candidate> list = candidates();
    std::vector<std::pair<double, size_t>> meeting;
    for (size_t i = 0; i < list.size(); ++i) {
        std::vector<SeamEdge> edges = measure.edges(list[i].placements, measure.stride());
        if (allMeet(edges)) meeting.push_back({total(edges), i});
    }
    std::sort(meeting.begin(), meeting.end());
    for (const auto& [score, index] : meeting) {
        (void)score;
        if (!allMeet(measure.edges(list[index].placements, 1))) continue;
        check.fixFound = true;
        check.fix = list[index].placements;
        check.fixText = list[index].text;
        break;
    }
    return check;
}

namespace {

std::string levelsText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

}  // namespace

std::vector<PanoramaProblem> seamProblems(const SeamCheck& check) {
    std::vector<PanoramaProblem> problems;
    if (!check.measured || check.meets()) return problems;
    for (const SeamEdge& edge : check.edges)
        if (edge.off())
            problems.push_back({false, -1,
                                "faces " + std::to_string(edge.faceA) + " (" + sklFaceNames[edge.faceA] + ") and " +
                                    std::to_string(edge.faceB) + " (" + sklFaceNames[edge.faceB] +
                                    ") do not meet: their shared edge differs by " + levelsText(edge.difference) +
                                    " levels on average (" + levelsText(edge.limit) +
                                    " at most would meet for this picture)"});
    if (check.fixFound)
        problems.push_back({false, -1, "every edge meets after this fix (skl fix does it): " + check.fixText});
    else
        problems.push_back({false, -1, "no turn, mirror or swap of one face makes every edge meet"});
    return problems;
}

std::string seamLine(const SeamCheck& check) {
    if (!check.measured) return "";
    int off = 0;
    double largest = 0;
    for (const SeamEdge& edge : check.edges) {
        off += edge.off();
        largest = std::max(largest, edge.difference);
    }
    if (off == 0)
        return "edges: the twelve edges meet (mean difference at most " + levelsText(largest) + " levels)";
    return "edges: " + std::to_string(off) + " of the twelve edges do not meet";
}
