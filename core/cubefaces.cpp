// The panorama cube's face table and the direction of a point of a face image.
#include "core/cubefaces.h"
#include <algorithm>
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

void cubeFaceAt(const TCADVec3& direction, int& face, double& s, double& t) {
    double ax = std::fabs(direction.x), ay = std::fabs(direction.y), az = std::fabs(direction.z);
    double scale;
    if (ax >= ay && ax >= az) {
        face = direction.x > 0 ? 2 : 3;
        scale = ax;
    } else if (ay >= az) {
        face = direction.y > 0 ? 1 : 0;
        scale = ay;
    } else {
        face = direction.z > 0 ? 4 : 5;
        scale = az;
    }
    TCADVec3 point = scaled(1.0 / scale, direction);
    // Each face is a square of side 2 whose s and t edges run from the (0, 0) corner.
    const CubeCorner* origin = nullptr;
    const CubeCorner* alongS = nullptr;
    const CubeCorner* alongT = nullptr;
    for (const CubeCorner& corner : cubeFaceCorners[face]) {
        if (corner.s == 0 && corner.t == 0) origin = &corner;
        if (corner.s == 1 && corner.t == 0) alongS = &corner;
        if (corner.s == 0 && corner.t == 1) alongT = &corner;
    }
    TCADVec3 offset(point.x - origin->x, point.y - origin->y, point.z - origin->z);
    TCADVec3 sEdge(alongS->x - origin->x, alongS->y - origin->y, alongS->z - origin->z);
    TCADVec3 tEdge(alongT->x - origin->x, alongT->y - origin->y, alongT->z - origin->z);
    s = std::clamp(dot(offset, sEdge) / 4.0, 0.0, 1.0);
    t = std::clamp(dot(offset, tEdge) / 4.0, 0.0, 1.0);
}
