// The camera's start view from the panorama: the direction of a heading and pitch, the vertical
// field of view made of a horizontal one for the viewport's shape and kept in the zoom's range,
// and the view without one.
#include <gtest/gtest.h>
#include <cmath>
#include "camera/camera.h"
#include "core/valueinertia.h"

namespace {

const double degree = 3.14159265358979323846 / 180.0;

class CameraStartView : public ::testing::Test {
protected:
    void SetUp() override { getInertia(); }
    void TearDown() override { destroyInertia(); }
};

TEST_F(CameraStartView, HorizontalFieldOfViewBecomesTheVerticalOneWithinTheZoomRange) {
    struct Case {
        double horizontal, aspect, expected;
    } cases[] = {
        {90, 1, 90},
        {100, 2, 2 * std::atan(std::tan(50 * degree) / 2) / degree},
        {60, 16.0 / 9.0, 2 * std::atan(std::tan(30 * degree) * 9.0 / 16.0) / degree},
        {170, 0.5, 120},  // wider than the widest: 120
        {20, 1, 25},      // narrower than the narrowest: 25
        {360, 1, 120},    // absurd: the widest
    };
    for (const Case& c : cases)
        EXPECT_NEAR(TCamera::verticalFovFor(c.horizontal, c.aspect), c.expected, 1e-9)
            << "horizontal " << c.horizontal << " at aspect " << c.aspect;
}

TEST_F(CameraStartView, TurnsToTheHeadingAndPitchGiven) {
    TCamera camera;
    camera.setViewportSize(300, 100);
    camera.startView = [] { return TCamera::StartView{120, -30, 90.0}; };
    camera.toStartView();
    EXPECT_NEAR(camera.direction.x, std::sin(120 * degree) * std::cos(30 * degree), 1e-9);
    EXPECT_NEAR(camera.direction.y, std::cos(120 * degree) * std::cos(30 * degree), 1e-9);
    EXPECT_NEAR(camera.direction.z, -std::sin(30 * degree), 1e-9);
    EXPECT_NEAR(camera.fov, 2 * std::atan(1.0 / 3.0) / degree, 1e-9);
    EXPECT_NEAR(camera.viewDirection.x, camera.direction.x, 1e-12);
    // Straight up stops half a degree short, facing the heading.
    camera.startView = [] { return TCamera::StartView{-90, 90, std::nullopt}; };
    camera.toStartView();
    EXPECT_NEAR(std::asin(camera.direction.z) / degree, TCamera::steepestElevation, 1e-9);
    EXPECT_LT(camera.direction.x, 0.0);
    EXPECT_DOUBLE_EQ(camera.fov, 90.0);
}

TEST_F(CameraStartView, WithoutOneItLooksAheadLevelAtNinetyDegrees) {
    TCamera camera;
    camera.turn(200, 40);
    camera.zoom(4);
    camera.toStartView();
    EXPECT_NEAR(camera.direction.x, 0.0, 1e-12);
    EXPECT_NEAR(camera.direction.y, 1.0, 1e-12);
    EXPECT_NEAR(camera.direction.z, 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(camera.fov, 90.0);
}

}  // namespace
