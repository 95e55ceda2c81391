// The vector operations that are not inline: cross product, length and normalization, in double
// precision.
#include "core/cadtypes.h"
#include <cmath>

TCADVec3 cross(const TCADVec3& a, const TCADVec3& b) {
    return TCADVec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

double length(const TCADVec3& v) { return std::sqrt(dot(v, v)); }

void normalize(TCADVec3& v) {
    // Below the single-precision epsilon a direction means nothing; fall back to world up.
    const double smallest = 1.1920928955078125e-7;
    double len = length(v);
    if (len >= smallest)
        v = scaled(1.0 / len, v);
    else
        v = TCADVec3(0.0, 0.0, 1.0);
}
