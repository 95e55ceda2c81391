// The face table, the direction of each point of a face image, the face planes, and the face
// that shows a direction (ties at edges and corners included).
#include "core/cubefaces.h"
#include <gtest/gtest.h>
#include <cmath>

namespace {

// The face table, corner by corner in drawing order: (s, t) -> (x, y, z).
const double expectedCorners[6][4][5] = {
    {{1, 1, -1, -1, -1}, {0, 1, -1, -1, 1}, {0, 0, 1, -1, 1}, {1, 0, 1, -1, -1}},
    {{0, 0, 1, 1, -1}, {1, 0, 1, 1, 1}, {1, 1, -1, 1, 1}, {0, 1, -1, 1, -1}},
    {{1, 1, 1, -1, -1}, {1, 0, 1, -1, 1}, {0, 0, 1, 1, 1}, {0, 1, 1, 1, -1}},
    {{0, 0, -1, 1, -1}, {0, 1, -1, 1, 1}, {1, 1, -1, -1, 1}, {1, 0, -1, -1, -1}},
    {{0, 1, -1, 1, 1}, {0, 0, 1, 1, 1}, {1, 0, 1, -1, 1}, {1, 1, -1, -1, 1}},
    {{1, 1, 1, 1, -1}, {1, 0, -1, 1, -1}, {0, 0, -1, -1, -1}, {0, 1, 1, -1, -1}},
};
const TCADVec3 faceAxes[6] = {{0, -1, 0}, {0, 1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};

TEST(CubeFaces, TableAndDirectionsMatchTheCorners) {
    for (int face = 0; face < 6; ++face) {
        for (int corner = 0; corner < 4; ++corner) {
            const double* e = expectedCorners[face][corner];
            const CubeCorner& got = cubeFaceCorners[face][corner];
            EXPECT_TRUE(got.s == e[0] && got.t == e[1] && got.x == e[2] && got.y == e[3] && got.z == e[4])
                << "face " << face << " corner " << corner;
            TCADVec3 d = cubeDirection(face, e[0], e[1]);
            EXPECT_EQ(d.x, e[2]) << "face " << face << " corner " << corner;
            EXPECT_EQ(d.y, e[3]) << "face " << face << " corner " << corner;
            EXPECT_EQ(d.z, e[4]) << "face " << face << " corner " << corner;
        }
        TCADVec3 centre = cubeDirection(face, 0.5, 0.5);
        EXPECT_NEAR(length(difference(centre, faceAxes[face])), 0.0, 1e-12) << "centre of face " << face;
        // Points between the corners lie on the face's plane, linearly between them.
        TCADVec3 quarter = cubeDirection(face, 0.25, 0.75);
        EXPECT_NEAR(dot(quarter, faceAxes[face]), 1.0, 1e-12);
        TCADVec3 a = cubeDirection(face, 0.0, 0.75), b = cubeDirection(face, 1.0, 0.75);
        TCADVec3 between = sum(scaled(0.75, a), scaled(0.25, b));
        EXPECT_NEAR(length(difference(quarter, between)), 0.0, 1e-12);
    }
    EXPECT_THROW(cubeDirection(6, 0, 0), std::out_of_range);
    EXPECT_THROW(cubeDirection(-1, 0, 0), std::out_of_range);
}

TEST(CubeFaces, EveryQuadWindsCounterClockwiseSeenFromTheCentre) {
    for (int face = 0; face < 6; ++face) {
        const CubeCorner* c = cubeFaceCorners[face];
        TCADVec3 p0(c[0].x, c[0].y, c[0].z), p1(c[1].x, c[1].y, c[1].z), p2(c[2].x, c[2].y, c[2].z);
        // Counter-clockwise from inside: the normal of the winding points back to the centre.
        TCADVec3 normal = cross(difference(p1, p0), difference(p2, p0));
        EXPECT_LT(dot(normal, faceAxes[face]), 0) << "face " << face;
    }
}

TEST(CubeFaces, FaceAtInvertsDirection) {
    for (int face = 0; face < 6; ++face)
        for (double s : {0.01, 0.3, 0.5, 0.99})
            for (double t : {0.02, 0.5, 0.7, 0.98}) {
                TCADVec3 direction = scaled(3.5, cubeDirection(face, s, t));
                int gotFace = -1;
                double gotS = -1, gotT = -1;
                cubeFaceAt(direction, gotFace, gotS, gotT);
                EXPECT_EQ(gotFace, face);
                EXPECT_NEAR(gotS, s, 1e-12) << "face " << face;
                EXPECT_NEAR(gotT, t, 1e-12) << "face " << face;
            }
}

TEST(CubeFaces, FaceOfTakesTheLargestAxisAndBreaksTiesXThenYThenZ) {
    struct Case {
        TCADVec3 direction;
        int face;
    };
    const Case cases[] = {
        // Plain axes, both signs.
        {{2, 0, 0}, 2}, {{-2, 0, 0}, 3}, {{0, 2, 0}, 1}, {{0, -2, 0}, 0}, {{0, 0, 2}, 4}, {{0, 0, -2}, 5},
        // Edges: equal magnitudes go to x before y, y before z, x before z.
        {{1, 1, 0}, 2}, {{-1, 1, 0}, 3}, {{1, -1, 0}, 2}, {{0, 1, 1}, 1}, {{0, -1, -1}, 0}, {{1, 0, -1}, 2},
        {{-1, 0, 1}, 3},
        // Corners: all three equal, x wins.
        {{1, 1, 1}, 2}, {{-1, -1, -1}, 3},
        // Just off an edge, the larger axis wins.
        {{1, 1.000001, 0}, 1}, {{0, 0.999999, -1}, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cubeFaceOf(c.direction), c.face)
            << "direction (" << c.direction.x << ", " << c.direction.y << ", " << c.direction.z << ")";
        int face = -1;
        double s = -1, t = -1;
        cubeFaceAt(c.direction, face, s, t);
        EXPECT_EQ(face, c.face) << "cubeFaceAt agrees with cubeFaceOf";
    }
}

TEST(CubeFaces, EachFacePlaneSpansItsImage) {
    for (int face = 0; face < 6; ++face) {
        const CubeFacePlane& plane = cubeFacePlane(face);
        for (double s : {0.0, 0.25, 1.0})
            for (double t : {0.0, 0.5, 1.0}) {
                TCADVec3 onPlane = plane.origin + s * plane.alongS + t * plane.alongT;
                TCADVec3 expected = cubeDirection(face, s, t);
                EXPECT_EQ(length(onPlane - expected), 0.0) << "face " << face << " at (" << s << ", " << t << ")";
            }
        EXPECT_EQ(length(plane.normal - faceAxes[face]), 0.0) << "normal of face " << face;
        EXPECT_EQ(cubeFaceOf(plane.normal), face);
    }
    EXPECT_THROW(cubeFacePlane(6), std::out_of_range);
    EXPECT_THROW(cubeFacePlane(-1), std::out_of_range);
}

}  // namespace
