// Cube-map, cross and strip layouts: the squares of each as views from the centre, and the
// placement of the panorama's faces in them, derived from the face table.
#include "tools/cubelayouts.h"
#include <cmath>
#include <stdexcept>
#include "core/cubefaces.h"

const char* const cubemapFaceNames[6] = {"px", "nx", "py", "ny", "pz", "nz"};
const char* const sklFaceNames[6] = {"behind", "ahead", "right", "left", "up", "down"};
const int crossCells[6][2] = {{1, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {1, 2}};

bool parseCubeLayout(const std::string& text, CubeLayout& layout) {
    if (text == "faces") layout = CubeLayout::Faces;
    else if (text == "cubemap") layout = CubeLayout::Cubemap;
    else if (text == "cross") layout = CubeLayout::Cross;
    else if (text == "strip") layout = CubeLayout::Strip;
    else return false;
    return true;
}

bool parseCubemapAhead(const std::string& text, CubemapAhead& ahead) {
    if (text == "pz") ahead = CubemapAhead::PZ;
    else if (text == "nz") ahead = CubemapAhead::NZ;
    else if (text == "px") ahead = CubemapAhead::PX;
    else if (text == "nx") ahead = CubemapAhead::NX;
    else return false;
    return true;
}

namespace {

const TCADVec3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);

}  // namespace

std::array<LayoutSquare, 6> cubemapSquares(CubemapAhead ahead) {
    // The OpenGL table in the cube map's own frame: face, major axis, and the axes that sc and
    // tc follow (+X: sc = -rz, tc = -ry; -X: sc = +rz, tc = -ry; +Y: sc = +rx, tc = +rz;
    // -Y: sc = +rx, tc = -rz; +Z: sc = +rx, tc = -ry; -Z: sc = -rx, tc = -ry).
    const LayoutSquare table[6] = {
        {X, negated(Z), negated(Y)}, {negated(X), Z, negated(Y)}, {Y, X, Z},
        {negated(Y), X, negated(Z)}, {Z, X, negated(Y)},          {negated(Z), negated(X), negated(Y)},
    };
    // The viewer's right, ahead and up as cube-map axes. Every choice is pz's frame turned about
    // the vertical (Y), never reflected: a reflection would show every face mirrored. With +Z
    // ahead and +Y up, +X is on the right, so the cube map's frame is a left-handed one as seen
    // from the centre; turned half round, -Z ahead has -X on the right.
    TCADVec3 right, forward, up = Y;
    switch (ahead) {
    case CubemapAhead::PZ: right = X, forward = Z; break;
    case CubemapAhead::NZ: right = negated(X), forward = negated(Z); break;
    case CubemapAhead::PX: right = negated(Z), forward = X; break;
    case CubemapAhead::NX: right = Z, forward = negated(X); break;
    }
    auto toViewer = [&](const TCADVec3& v) { return TCADVec3(dot(v, right), dot(v, forward), dot(v, up)); };
    std::array<LayoutSquare, 6> squares;
    for (int i = 0; i < 6; ++i)
        squares[size_t(i)] = {toViewer(table[i].outward), toViewer(table[i].right), toViewer(table[i].down)};
    return squares;
}

std::array<LayoutSquare, 6> crossSquares() {
    // Viewer frame: x right, y ahead, z up. The four around are upright; up is seen from ahead
    // looking up (its bottom row is next to ahead), down from ahead looking down (its top row is).
    return {{
        {Z, X, Y},                                   // up
        {negated(X), Y, negated(Z)},                 // left
        {Y, X, negated(Z)},                          // ahead
        {X, negated(Y), negated(Z)},                 // right
        {negated(Y), negated(X), negated(Z)},        // behind
        {negated(Z), X, negated(Y)},                 // down
    }};
}

void squarePoint(const LayoutSquare& square, const TCADVec3& direction, double& s, double& t) {
    double major = dot(direction, square.outward);
    s = (dot(direction, square.right) / major + 1) / 2;
    t = (dot(direction, square.down) / major + 1) / 2;
}

CubePlacements placementsOf(const std::array<LayoutSquare, 6>& squares) {
    CubePlacements placements;
    for (int face = 0; face < 6; ++face) {
        const TCADVec3& normal = cubeFacePlane(face).normal;
        int found = -1;
        for (int j = 0; j < 6; ++j)
            if (dot(squares[size_t(j)].outward, normal) > 0.5) found = j;
        if (found < 0) throw std::logic_error("no square of the layout faces panorama face " + std::to_string(face));
        const LayoutSquare& square = squares[size_t(found)];
        bool matched = false;
        for (ImageTransform transform : allImageTransforms) {
            bool same = true;
            for (auto [s, t] : {std::pair<double, double>{0.2, 0.1}, {0.7, 0.9}, {0.1, 0.6}}) {
                double wantS, wantT, gotS, gotT;
                squarePoint(square, cubeDirection(face, s, t), wantS, wantT);
                transformedPoint(transform, s, t, gotS, gotT);
                same = same && std::fabs(wantS - gotS) < 1e-9 && std::fabs(wantT - gotT) < 1e-9;
            }
            if (same) {
                placements[size_t(face)] = {found, transform};
                matched = true;
                break;
            }
        }
        if (!matched) throw std::logic_error("square " + std::to_string(found) + " is no view of panorama face " +
                                             std::to_string(face));
    }
    return placements;
}
