// Vector operations and the face record.
#include <gtest/gtest.h>
#include <cmath>
#include "core/cadtypes.h"

namespace {

// The comparison is exact, so callers pass values whose results a double holds without rounding. A
// zero of either sign matches, since -0.0 == 0.0, while a NaN component fails.
void expectVec(const TCADVec3& expected, const TCADVec3& got, const char* what) {
    EXPECT_TRUE(expected.x == got.x && expected.y == got.y && expected.z == got.z)
        << what << ": expected (" << expected.x << ", " << expected.y << ", " << expected.z << "), got ("
        << got.x << ", " << got.y << ", " << got.z << ")";
}

TEST(CadTypes, ArithmeticIsComponentWise) {
    TCADVec3 a(1, 2, 3), b(-4, 0.5, 8);
    expectVec(TCADVec3(-3, 2.5, 11), sum(a, b), "sum");
    expectVec(TCADVec3(5, 1.5, -5), difference(a, b), "difference");
    expectVec(TCADVec3(2, 4, 6), scaled(2.0, a), "scaled");
    expectVec(TCADVec3(-1, -2, -3), negated(a), "negated");
    EXPECT_EQ(1 * -4 + 2 * 0.5 + 3 * 8, dot(a, b));
    EXPECT_EQ(5.0, length(TCADVec3(3, 0, 4)));
}

// Swapping the operands flips the sign: y cross x gives -z, where x cross y gives z. In the
// parallel row the second vector is twice the first, so each component cancels, as in -3 * 8 - 4 *
// -6 = 0.
TEST(CadTypes, CrossIsRightHanded) {
    struct Case {
        TCADVec3 a, b, expected;
    } cases[] = {
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{2, -3, 4}, {4, -6, 8}, {0, 0, 0}},  // parallel
        {{1, 2, 3}, {1, 2, 3}, {0, 0, 0}},
    };
    for (const Case& c : cases) expectVec(c.expected, cross(c.a, c.b), "cross");
}

TEST(CadTypes, NormalizeGivesUnitLengthOrWorldUp) {
    TCADVec3 v(3, 0, 4);
    normalize(v);
    // 3/5 and 4/5 have no exact binary form, hence a check that tolerates a few units in the last
    // place.
    EXPECT_DOUBLE_EQ(0.6, v.x);
    EXPECT_DOUBLE_EQ(0.8, v.z);

    TCADVec3 zero;
    normalize(zero);
    expectVec(TCADVec3(0, 0, 1), zero, "normalize of zero");

    // Exactly the single-precision epsilon still counts as a direction.
    const double epsilon = std::ldexp(1.0, -23);
    TCADVec3 tiny(0, -epsilon, 0);
    // Unless the length sits exactly on the limit, the check below proves nothing about it, so the
    // test stops here.
    ASSERT_EQ(epsilon, length(tiny));
    normalize(tiny);
    expectVec(TCADVec3(0, -1, 0), tiny, "normalize of length 2^-23");

    // The largest double below the limit. It points along x so that a normalized result, (1, 0,
    // 0), can't pass for the fallback.
    TCADVec3 belowEpsilon(std::nextafter(epsilon, 0.0), 0, 0);
    normalize(belowEpsilon);
    expectVec(TCADVec3(0, 0, 1), belowEpsilon, "normalize just below 2^-23");
}

TEST(CadTypes, DefaultsAreZero) {
    TCADFace face;
    const double* components = reinterpret_cast<const double*>(&face);
    // The loop below reads the face as a flat array, so a field that changes its size must stop
    // the build here.
    static_assert(sizeof(TCADFace) == 35 * sizeof(double), "a face is 35 doubles");
    for (int i = 0; i < 35; ++i) EXPECT_EQ(0.0, components[i]) << "component " << i;
    TCADVec4 colour;
    EXPECT_TRUE(colour.x == 0 && colour.y == 0 && colour.z == 0 && colour.w == 0);
    TCADVec2 st;
    EXPECT_TRUE(st.x == 0 && st.y == 0);
}

}  // namespace
