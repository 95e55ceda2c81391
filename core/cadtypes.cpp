// Free arithmetic on the vector value types; everything is done in double precision.
#include "core/cadtypes.h"
#include <cmath>

TCADVec3 sum(const TCADVec3& a, const TCADVec3& b) { return TCADVec3(a.x + b.x, a.y + b.y, a.z + b.z); }

TCADVec3 difference(const TCADVec3& a, const TCADVec3& b) { return TCADVec3(a.x - b.x, a.y - b.y, a.z - b.z); }

TCADVec3 scaled(double s, const TCADVec3& v) { return TCADVec3(s * v.x, s * v.y, s * v.z); }

TCADVec3 negated(const TCADVec3& v) { return TCADVec3(-v.x, -v.y, -v.z); }

TCADVec3 cross(const TCADVec3& a, const TCADVec3& b) {
    return TCADVec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

double dot(const TCADVec3& a, const TCADVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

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
