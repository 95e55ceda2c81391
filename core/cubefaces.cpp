// The panorama cube's face table, the direction of a point of a face image, and the face and
// point that show a direction.
#include "core/cubefaces.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

const CubeCorner cubeFaceCorners[6][4] = {
    {{1, 1, -1, -1, -1}, {0, 1, -1, -1, 1}, {0, 0, 1, -1, 1}, {1, 0, 1, -1, -1}},
    {{0, 0, 1, 1, -1}, {1, 0, 1, 1, 1}, {1, 1, -1, 1, 1}, {0, 1, -1, 1, -1}},
    {{1, 1, 1, -1, -1}, {1, 0, 1, -1, 1}, {0, 0, 1, 1, 1}, {0, 1, 1, 1, -1}},
    {{0, 0, -1, 1, -1}, {0, 1, -1, 1, 1}, {1, 1, -1, -1, 1}, {1, 0, -1, -1, -1}},
    {{0, 1, -1, 1, 1}, {0, 0, 1, 1, 1}, {1, 0, 1, -1, 1}, {1, 1, -1, -1, 1}},
    {{1, 1, 1, 1, -1}, {1, 0, -1, 1, -1}, {0, 0, -1, -1, -1}, {0, 1, 1, -1, -1}},
};

TCADVec3 cubeDirection(int face, double s, double t) {
    if (face < 0 || face > 5) throw std::out_of_range("cube face " + std::to_string(face) + " is not 0..5");
    // Every face's corners sit at the four (s, t) combinations of 0 and 1, so the point is
    // the bilinear blend of the corners by those weights.
    TCADVec3 point;
    for (const CubeCorner& corner : cubeFaceCorners[face]) {
        double weight = (corner.s == 1 ? s : 1 - s) * (corner.t == 1 ? t : 1 - t);
        point.x += weight * corner.x;
        point.y += weight * corner.y;
        point.z += weight * corner.z;
    }
    return point;
}

const CubeFacePlane& cubeFacePlane(int face) {
    static const std::array<CubeFacePlane, 6> planes = [] {
        std::array<CubeFacePlane, 6> made;
        for (int i = 0; i < 6; ++i) {
            TCADVec3 origin = cubeDirection(i, 0, 0);
            made[size_t(i)] = {origin, cubeDirection(i, 1, 0) - origin, cubeDirection(i, 0, 1) - origin,
                               cubeDirection(i, 0.5, 0.5)};
        }
        return made;
    }();
    if (face < 0 || face > 5) throw std::out_of_range("cube face " + std::to_string(face) + " is not 0..5");
    return planes[size_t(face)];
}

int cubeFaceOf(const TCADVec3& direction) {
    double ax = std::fabs(direction.x), ay = std::fabs(direction.y), az = std::fabs(direction.z);
    if (ax >= ay && ax >= az) return direction.x > 0 ? 2 : 3;
    if (ay >= az) return direction.y > 0 ? 1 : 0;
    return direction.z > 0 ? 4 : 5;
}

void cubeFaceAt(const TCADVec3& direction, int& face, double& s, double& t) {
    face = cubeFaceOf(direction);
    const CubeFacePlane& plane = cubeFacePlane(face);
    // The point where the direction meets the face's plane; each edge has length 2, so the dot
    // product with an edge over 4 is the coordinate along it.
    TCADVec3 offset = scaled(1.0 / dot(direction, plane.normal), direction) - plane.origin;
    s = std::clamp(dot(offset, plane.alongS) / 4.0, 0.0, 1.0);
    t = std::clamp(dot(offset, plane.alongT) / 4.0, 0.0, 1.0);
}
