// The program's vector types (TCADVec3 is the one 3D vector, of the drawing code and the panorama
// tool alike) and the face value type, with the free vector operations that work on them. The
// arithmetic is inline: the tool's resampling runs it for every pixel.
#pragma once

struct TCADVec2 {
    double x = 0.0, y = 0.0;
    TCADVec2() = default;
    TCADVec2(double x, double y) : x(x), y(y) {}
};

struct TCADVec3 {
    double x = 0.0, y = 0.0, z = 0.0;
    TCADVec3() = default;
    TCADVec3(double x, double y, double z) : x(x), y(y), z(z) {}
};

struct TCADVec4 {
    double x = 0.0, y = 0.0, z = 0.0, w = 0.0;
    TCADVec4() = default;
    TCADVec4(double x, double y, double z, double w) : x(x), y(y), z(z), w(w) {}
};

// One quadrilateral: corners in drawing order, with a texture coordinate and a
// normal for each corner. The fifth normal is carried but never read.
struct TCADFace {
    TCADVec3 vertex[4];
    TCADVec2 texCoord[4];
    TCADVec3 normal[5];
};

inline TCADVec3 sum(const TCADVec3& a, const TCADVec3& b) { return TCADVec3(a.x + b.x, a.y + b.y, a.z + b.z); }
inline TCADVec3 difference(const TCADVec3& a, const TCADVec3& b) { return TCADVec3(a.x - b.x, a.y - b.y, a.z - b.z); }
inline TCADVec3 scaled(double s, const TCADVec3& v) { return TCADVec3(s * v.x, s * v.y, s * v.z); }
inline TCADVec3 negated(const TCADVec3& v) { return TCADVec3(-v.x, -v.y, -v.z); }
inline double dot(const TCADVec3& a, const TCADVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline TCADVec3 operator+(const TCADVec3& a, const TCADVec3& b) { return sum(a, b); }
inline TCADVec3 operator-(const TCADVec3& a, const TCADVec3& b) { return difference(a, b); }
inline TCADVec3 operator*(double s, const TCADVec3& v) { return scaled(s, v); }
TCADVec3 cross(const TCADVec3& a, const TCADVec3& b);
double length(const TCADVec3& v);
// In place: unit length, or (0, 0, 1) when the vector is shorter than 2^-23.
void normalize(TCADVec3& v);
