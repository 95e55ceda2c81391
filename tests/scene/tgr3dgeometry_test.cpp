// A geometry object draws its faces from both sides, and nothing when it has none;
// the vertices are captured with GL feedback mode on a real context.
#include <gtest/gtest.h>
#include <GL/gl.h>
#include <cmath>
#include <vector>
#include "scene/tgr3dgeometry.h"
#include "tests/support/gl/gl_feedback.h"
#include "tests/support/platform/gl_test_context.h"

namespace {

// Renders a geometry in feedback mode and judges it by the window polygons that come back. A test
// fills the face list and capture fixes the GL state, runs render inside the feedback helper and
// copies each returned polygon into plain corner lists. The signed area of those lists then tells
// which side a polygon shows, so summed areas measure coverage however the faces are split up.
struct Polygon {
    std::vector<std::pair<double, double>> corners;  // window coordinates
    double signedArea() const {
        double area = 0.0;
        for (size_t i = 0; i < corners.size(); ++i) {
            const auto& a = corners[i];
            const auto& b = corners[(i + 1) % corners.size()];
            area += a.first * b.second - b.first * a.second;
        }
        return area / 2.0;
    }
};

std::vector<Polygon> capture(Tgr3dGeometry& geometry) {
    testsupport::ensureGLContext();
    // With both matrices at identity, a coordinate v lands on window pixel (v + 1) * 128, so -0.5
    // becomes 64 and 0.5 becomes 192. The expected corners depend on this exact setup.
    glViewport(0, 0, 256, 256);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Culling would drop one winding before it reached the feedback buffer, and one of the two
    // sides would then seem undrawn.
    glDisable(GL_CULL_FACE);
    std::vector<Polygon> polygons;
    for (const testsupport::FeedbackPolygon& drawn : testsupport::capturePolygons([&] { geometry.render(nullptr); })) {
        Polygon polygon;
        for (const testsupport::FeedbackVertex& vertex : drawn) polygon.corners.push_back({vertex.x, vertex.y});
        polygons.push_back(polygon);
    }
    return polygons;
}

TEST(Tgr3dGeometry, StartsEmptyWithoutClassName) {
    Tgr3dGeometry geometry;
    EXPECT_TRUE(geometry.faces.empty());
    EXPECT_EQ("", geometry.className);
    EXPECT_EQ(0u, geometry.classNameHash);
}

TEST(Tgr3dGeometry, NoFacesDrawNothing) {
    Tgr3dGeometry geometry;
    EXPECT_TRUE(capture(geometry).empty());
}

TEST(Tgr3dGeometry, FacesAreDrawnFromBothSides) {
    Tgr3dGeometry geometry;
    TCADFace face;
    const double corners[4][2] = {{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}};
    for (int i = 0; i < 4; ++i) {
        face.vertex[i] = TCADVec3(corners[i][0], corners[i][1], 0.0);
        face.normal[i] = TCADVec3(0, 0, 1);
    }
    geometry.faces.push_back(face);
    std::vector<Polygon> polygons = capture(geometry);
    ASSERT_FALSE(polygons.empty());
    double front = 0.0, back = 0.0;
    for (const Polygon& polygon : polygons) {
        for (const auto& corner : polygon.corners) {
            // The quad spans window pixels 64..192 in both directions.
            bool onCorner = (std::fabs(corner.first - 64) < 1e-3 || std::fabs(corner.first - 192) < 1e-3) &&
                            (std::fabs(corner.second - 64) < 1e-3 || std::fabs(corner.second - 192) < 1e-3);
            EXPECT_TRUE(onCorner) << "vertex at (" << corner.first << ", " << corner.second << ")";
        }
        // Counter-clockwise corners give a positive area and clockwise ones a negative area. Two
        // triangles of 8192 on one side add up to the same 16384 as a single quad.
        double area = polygon.signedArea();
        (area > 0 ? front : back) += std::fabs(area);
    }
    EXPECT_NEAR(128.0 * 128.0, front, 1e-2) << "the front side covers the quad once";
    EXPECT_NEAR(128.0 * 128.0, back, 1e-2) << "the back side covers the quad once";
}

}  // namespace
