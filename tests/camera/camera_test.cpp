// The camera: set-up for a panorama, zoom steps and limits, turning, the object mode's
// dolly and pan, and the matrices loaded into a real OpenGL context.
#include <gtest/gtest.h>
#include <GL/gl.h>
#include <array>
#include <cmath>
#include "camera/camera.h"
#include "core/valueinertia.h"
#include "tests/support/platform/gl_test_context.h"

namespace {

// Turning, zooming and panning set a camera's goal, and TValueInertia::tickAll moves the drawn
// values towards it as time passes. The tests send such input, step the time by hand and compare
// either the goal or the lagging drawn value. The registry of smoothed values is shared by all
// cameras, so the fixture makes it before each test and destroys it afterwards. The tests at the
// end call applyView in a real context and compare the loaded matrices with ones computed here.
const double pi = 3.14159265358979323846;

::testing::AssertionResult vecNear(const TCADVec3& expected, const TCADVec3& got, double tolerance) {
    // The limits are inclusive, so a tolerance of 0 asks for equal values. A coordinate that is
    // not a number fails every comparison and so fails the test.
    if (std::fabs(expected.x - got.x) <= tolerance && std::fabs(expected.y - got.y) <= tolerance &&
        std::fabs(expected.z - got.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << expected.x << ", " << expected.y << ", " << expected.z
                                         << "), got (" << got.x << ", " << got.y << ", " << got.z << ")";
}

double degreesFromZenith(const TCADVec3& direction) {
    // Rounding can lift the quotient just above 1, where acos gives no number; min prevents that.
    // The direction must not have zero length.
    return std::acos(std::min(1.0, direction.z / length(direction))) * 180.0 / pi;
}

class Camera : public ::testing::Test {
protected:
    // The registry has to exist before a test makes its camera, which enters its values there.
    void SetUp() override { getInertia(); }
    void TearDown() override { destroyInertia(); }

    // Finds the smoothed field of view by name. When it is missing the failure is recorded but the
    // result is null.
    static TValueInertia* fovValue() {
        TValueInertia* value = nullptr;
        EXPECT_TRUE(TValueInertia::findValue("cam_fov", value));
        return value;
    }
};

TEST_F(Camera, ResetLooksAlongYFromFiveUnitsBack) {
    TCamera camera;
    EXPECT_TRUE(vecNear(TCADVec3(0, -5, 0), camera.position, 0));
    EXPECT_TRUE(vecNear(TCADVec3(0, 1, 0), camera.direction, 0));
    EXPECT_TRUE(vecNear(TCADVec3(0, 0, 1), camera.up, 0));
    EXPECT_TRUE(vecNear(TCADVec3(0, 1, 0), camera.viewDirection, 0));
    EXPECT_EQ(5.0, camera.distance);
    EXPECT_EQ(45.0, camera.fov);
    EXPECT_EQ(100, camera.width);
    EXPECT_EQ(100, camera.height);
    EXPECT_FALSE(camera.freeLook);
    EXPECT_FALSE(camera.fovZoom);
    // The field of view and the three parts of the drawn direction are the four smoothed values.
    EXPECT_EQ(4u, TValueInertia::inertiaMap.size());
    for (const char* name : {"cam_fov", "cam_x", "cam_y", "cam_z"})
        EXPECT_EQ(1u, TValueInertia::nameMap.count(name)) << name;
}

// Setting a viewpoint moves the eye from five units back to the given point, the origin by
// default, widens the angle from 45 to 90 and turns on freeLook and fovZoom. The distance stays at
// 5.
TEST_F(Camera, SetViewpointEntersPanoramaMode) {
    TCamera camera;
    camera.setViewpoint();
    EXPECT_TRUE(vecNear(TCADVec3(0, 0, 0), camera.eyePosition(), 0));
    EXPECT_TRUE(vecNear(TCADVec3(0, 1, 0), camera.direction, 0));
    EXPECT_TRUE(vecNear(TCADVec3(0, 0, 1), camera.upVector(), 0));
    EXPECT_EQ(5.0, camera.distance);
    EXPECT_EQ(90.0, camera.fov);
    EXPECT_TRUE(camera.freeLook);
    EXPECT_TRUE(camera.fovZoom);

    TCamera placed;
    placed.setViewpoint(TCADVec3(1, 2, 3));
    EXPECT_TRUE(vecNear(TCADVec3(1, 2, 3), placed.position, 0));
}

TEST_F(Camera, NewCameraGlidesFromZero) {
    TCamera camera;
    camera.setViewpoint();
    TValueInertia::tickAll(0.012);
    // 0.08 is 0.012 / 0.15: a tick of 12 ms covers that share of the way, so the angle goes from 0
    // to 7.2 degrees.
    EXPECT_NEAR(0.08 * 90.0, camera.fov, 1e-9);
    EXPECT_NEAR(0.08, camera.viewDirection.y, 1e-9);
    EXPECT_NEAR(0.08 * 90.0, camera.fieldOfView(true), 1e-9);
    // With false the goal is returned, which is 90 from the start, however far the drawn angle has
    // come.
    EXPECT_EQ(90.0, camera.fieldOfView(false));
    TValueInertia::tickAll(0.15);
    // A tick of 0.15 seconds covers the whole way and ends exactly on the goal, so no tolerance is
    // needed.
    EXPECT_EQ(90.0, camera.fov);
    EXPECT_TRUE(vecNear(TCADVec3(0, 1, 0), camera.viewDirection, 0));
}

TEST_F(Camera, FieldOfViewReadsTheFieldWithoutRegistry) {
    TCamera camera;
    getInertia();  // as the scene root does right after making its first camera
    // Written by hand and not followed by a tick: after the second getInertia call both forms
    // return the field as it stands.
    camera.fov = 60.0;
    EXPECT_EQ(60.0, camera.fieldOfView(true));
    EXPECT_EQ(60.0, camera.fieldOfView(false));
}

TEST_F(Camera, ZoomStepsBySixPercentPerWheelNotch) {
    TCamera camera;
    camera.setViewpoint();
    // One second is far more than the glide takes, so the zoom starts from a drawn angle equal to
    // its goal.
    TValueInertia::tickAll(1.0);
    ASSERT_EQ(90.0, fovValue()->target);

    camera.zoom(2.0f);
    // Six percent of 90 is 5.4, worked out in single precision. The exact comparison needs the
    // same rounding, and 5.4 as a double would miss it.
    EXPECT_EQ(90.0 - double(5.4f), camera.fov) << "step 2 narrows by the single-precision 5.4";
    EXPECT_NEAR(84.6, camera.fov, 1e-6);

    // A value written to the field becomes the new goal at the next tick, so this brings the
    // camera back to 90.
    camera.fov = 90.0;
    TValueInertia::tickAll(1.0);
    camera.zoom(-2.0f);
    EXPECT_EQ(90.0 + double(5.4f), camera.fov);
    EXPECT_NEAR(95.4, camera.fov, 1e-6);
}

TEST_F(Camera, TwoZoomsBetweenTicksBuildOnTheSameTarget) {
    TCamera camera;
    camera.setViewpoint();
    TValueInertia::tickAll(1.0);
    camera.zoom(2.0f);
    camera.zoom(2.0f);
    // The second zoom starts again from the goal of 90, because the first has not reached it
    // before a tick. The result is 84.6 and not the 79.5 of two steps in a row.
    EXPECT_EQ(90.0 - double(5.4f), camera.fov);
    TValueInertia::tickAll(0.012);
    EXPECT_EQ(90.0 - double(5.4f), fovValue()->target);
}

TEST_F(Camera, ZoomStopsAtTheLimits) {
    // Steps of 2 creep up to a limit, while 10 and -30 reach it in big strides and would jump past
    // it.
    struct Case {
        float step;
        double limit;
    } cases[] = {{2.0f, 25.0}, {-2.0f, 120.0}, {10.0f, 25.0}, {-30.0f, 120.0}};
    for (const Case& c : cases) {
        TCamera camera;
        camera.setViewpoint();
        TValueInertia::tickAll(1.0);
        for (int i = 0; i < 100; ++i) {
            camera.zoom(c.step);
            ASSERT_GE(camera.fov, 25.0);
            ASSERT_LE(camera.fov, 120.0);
            // Without a tick between them the zooms would all start from the same goal and the
            // limit might not be reached.
            TValueInertia::tickAll(0.012);
        }
        camera.zoom(c.step);
        // Read straight after the zoom, before a tick replaces the field with the smoothed value.
        EXPECT_EQ(c.limit, camera.fov) << "step " << c.step;
        // A tick of no length passes the field on as the goal without moving time forward.
        TValueInertia::tickAll(0.0);
        EXPECT_EQ(c.limit, fovValue()->target) << "step " << c.step;
    }
}

TEST_F(Camera, TurnFollowsTheDocumentedAngles) {
    TCamera camera;
    camera.setViewpoint();
    camera.turn(100.0f, 0.0f);
    // 100 units shift the view by 0.2 of its length, an angle of atan(0.2), about 11.3 degrees.
    // atan2(x, y) measures from +Y, the start direction, towards +X.
    EXPECT_NEAR(std::atan(0.2), std::atan2(camera.direction.x, camera.direction.y), 1e-12)
        << "positive a turns right";
    // turn sets the drawn direction too, so the two agree until a tick smooths the drawn one.
    EXPECT_TRUE(vecNear(camera.direction, camera.viewDirection, 0));
    EXPECT_NEAR(1.0, length(camera.direction), 1e-12);

    TCamera down;
    down.setViewpoint();
    down.turn(0.0f, 100.0f);
    EXPECT_NEAR(-std::atan(0.2), std::atan2(down.direction.z, down.direction.y), 1e-12) << "positive b turns down";

    TCamera rotated;
    rotated.setViewpoint();
    rotated.rotate(100.0f, 0.0f);
    EXPECT_TRUE(vecNear(camera.direction, rotated.direction, 0)) << "rotate turns in panorama mode";
}

TEST_F(Camera, LookingUpStaysAtTheZenithUpright) {
    // Held look-up button for five seconds of 12 ms frames, with and without the smoothing
    // of the drawn direction between the frames.
    for (bool smoothed : {true, false}) {
        TCamera camera;
        camera.setViewpoint();
        TValueInertia::tickAll(1.0);
        const double t = 0.012;
        double worstDrawn = 0.0, worstTarget = 0.0;
        for (int frame = 0; frame < 5 * 84; ++frame) {
            // 500 units a second over 12 ms are 6 units a frame; negative means up.
            camera.turn(0.0f, float(-500 * t));
            if (smoothed) TValueInertia::tickAll(t);
            camera.updateUp();
            ASSERT_GE(camera.up.z, 0.0) << "frame " << frame << ": the picture turned upside down";
            ASSERT_NEAR(1.0, length(camera.up), 1e-9);
            // The first 168 frames are the climb. At the rate of the turn test 6 units are about
            // 0.69 degrees, so 90 degrees take some 131 frames.
            if (frame >= 2 * 84) {
                worstDrawn = std::max(worstDrawn, degreesFromZenith(camera.viewDirection));
                worstTarget = std::max(worstTarget, degreesFromZenith(camera.direction));
            }
        }
        // The steepest elevation is 89.5, half a degree from the zenith; the smoothed view is
        // given a little more room because it lags.
        EXPECT_LT(worstDrawn, smoothed ? 1.5 : 1.0) << "the drawn view left the zenith, smoothed " << smoothed;
        EXPECT_LT(worstTarget, 4.0) << "the view turned over, smoothed " << smoothed;
    }
}

double elevationDegrees(const TCADVec3& direction) {
    return std::asin(direction.z / length(direction)) * 180.0 / pi;
}

// Measured from +Y towards +X. Straight up both parts are 0 and the result is 0.
double azimuthDegrees(const TCADVec3& direction) { return std::atan2(direction.x, direction.y) * 180.0 / pi; }

TEST_F(Camera, LimitElevationKeepsTheViewShortOfThePoles) {
    const double degree = pi / 180.0;
    // Builds a unit vector from two angles in degrees; at(0, 0) is +Y, the start direction.
    auto at = [&](double azimuth, double elevation) {
        return TCADVec3(std::sin(azimuth * degree) * std::cos(elevation * degree),
                        std::cos(azimuth * degree) * std::cos(elevation * degree), std::sin(elevation * degree));
    };
    struct Case {
        const char* what;
        TCADVec3 wanted, before;
        double elevation, azimuth;
    };
    // The direction before the move decides which way to face. Going from azimuth 30 to at(210,
    // 80) has passed over the top, as 210 is 30 + 180, so the answer is 89.5 at azimuth 30.
    // Straight up has no azimuth of its own and takes the old one, or 0 if the old one has none
    // either.
    const Case cases[] = {
        {"within the limit: unchanged", at(30, 60), at(30, 50), 60, 30},
        {"just at the limit: unchanged", at(-45, 89.5), at(-45, 80), 89.5, -45},
        {"past the zenith on this side", at(30, 89.9), at(30, 80), 89.5, 30},
        {"past the nadir on this side", at(120, -89.9), at(120, -80), -89.5, 120},
        {"over the zenith: the old azimuth", at(210, 80), at(30, 89), 89.5, 30},
        {"over the nadir: the old azimuth", at(-60, -70), at(120, -89), -89.5, 120},
        {"straight up: the old azimuth", TCADVec3(0, 0, 3), at(90, 10), 89.5, 90},
        {"a hair from straight up: the old azimuth", TCADVec3(0, -1e-13, 1), at(90, 10), 89.5, 90},
        {"straight up from straight up: the start view", TCADVec3(0, 0, 1), TCADVec3(0, 0, 1), 89.5, 0},
    };
    for (const Case& c : cases) {
        TCADVec3 got = TCamera::limitElevation(c.wanted, c.before);
        // One case has a length of 3, so the limit must turn the vector without bringing it to
        // length 1.
        EXPECT_NEAR(length(c.wanted), length(got), 1e-12) << c.what << ": the length changed";
        EXPECT_NEAR(c.elevation, elevationDegrees(got), 1e-9) << c.what;
        EXPECT_NEAR(c.azimuth, azimuthDegrees(got), 1e-9) << c.what;
    }
}

TEST_F(Camera, HeldLookUpOrDownEndsSteadyAtTheLimitUprightFacingTheSameWay) {
    // Five seconds of 12 ms frames at the arrow pad's 500 units a second, the drawn direction
    // smoothed as in the viewer; the picture's up vector never swings round.
    testsupport::ensureGLContext();
    for (double sign : {-1.0, 1.0}) {
        TCamera camera;
        camera.setViewpoint();
        // Starts away from azimuth 0, so that a view falling back to the start direction at the
        // pole would be noticed.
        camera.turn(60.0f, 0.0f);
        TValueInertia::tickAll(1000.0);
        double azimuth = azimuthDegrees(camera.direction);
        const double t = 0.012;
        TCADVec3 previousUp = camera.up;
        for (int frame = 0; frame < 5 * 84; ++frame) {
            camera.turn(0.0f, float(sign * 500 * t));
            TValueInertia::tickAll(t);
            camera.setViewportSize(800, 600);
            camera.applyView();
            ASSERT_LE(std::fabs(elevationDegrees(camera.direction)), TCamera::steepestElevation + 1e-9)
                << "frame " << frame;
            ASSERT_NEAR(azimuth, azimuthDegrees(camera.direction), 1e-6) << "frame " << frame << ": turned round";
            // The dot product of two unit vectors is the cosine of the angle between them; above
            // 0.99 the picture turned by less than about 8 degrees in one frame.
            ASSERT_GT(camera.up.x * previousUp.x + camera.up.y * previousUp.y + camera.up.z * previousUp.z, 0.99)
                << "frame " << frame << ": the picture swung round";
            ASSERT_GE(camera.up.z, 0.0) << "frame " << frame << ": the picture turned upside down";
            previousUp = camera.up;
        }
        // A sign of -1 turns up, so the elevation it ends at is the positive limit, hence the
        // minus.
        EXPECT_NEAR(-sign * TCamera::steepestElevation, elevationDegrees(camera.direction), 1e-9);
        EXPECT_NEAR(azimuth, azimuthDegrees(camera.direction), 1e-6) << "the view swung round the pole";
        EXPECT_NEAR(-sign * TCamera::steepestElevation, elevationDegrees(camera.viewDirection), 0.01)
            << "the drawn direction came to rest at the limit";
    }
}

TEST_F(Camera, FastDragsPastThePoleStopThereFacingTheSameWay) {
    TCamera camera;
    camera.setViewpoint();
    // Mouse moves of a few thousand pixels upwards: each one would carry the view over the top.
    for (int move = 0; move < 5; ++move) camera.rotate(0.0f, -3000.0f);
    EXPECT_NEAR(TCamera::steepestElevation, elevationDegrees(camera.direction), 1e-9);
    // Azimuth 0 is the start direction; a view carried over the top would show up near 180.
    EXPECT_NEAR(0.0, azimuthDegrees(camera.direction), 1e-9) << "the view turned to face backwards";
}

TEST_F(Camera, PanDoesNothingInPanoramaMode) {
    TCamera camera;
    camera.setViewpoint();
    camera.pan(50.0f, -30.0f);
    EXPECT_TRUE(vecNear(TCADVec3(0, 0, 0), camera.position, 0));
    EXPECT_TRUE(vecNear(TCADVec3(0, 1, 0), camera.direction, 0));
}

TEST_F(Camera, ObjectModePanSlidesTheEye) {
    TCamera camera;
    camera.pan(10.0f, 20.0f);
    // right is +X and up is +Z; 0.015 * distance * 0.1 per unit.
    EXPECT_TRUE(vecNear(TCADVec3(10 * 0.0075, -5, -20 * 0.0075), camera.position, 1e-12));
    EXPECT_EQ(5.0, camera.distance);
}

TEST_F(Camera, ObjectModeOrbitKeepsTheCentre) {
    TCamera camera;
    camera.rotate(10.0f, 0.0f);
    // The centre lies one distance ahead of the eye. Orbiting moves eye and direction together, so
    // it must stay at the origin, where the reset camera looks.
    TCADVec3 centre = sum(camera.position, scaled(camera.distance, camera.direction));
    EXPECT_TRUE(vecNear(TCADVec3(0, 0, 0), centre, 1e-12));
    EXPECT_GT(camera.position.x, 0.0) << "positive a moves the eye to the right";
    EXPECT_NEAR(5.0, length(camera.position), 1e-12);
    EXPECT_GE(camera.up.z, 0.0);
}

TEST_F(Camera, ObjectModeDollyStopsAtNearAndFar) {
    TCamera near;
    // A step of 40 takes away 80 percent of the distance, so at the same rate 60 would take 120
    // percent, 6 of the 5 units; the eye stops at 0.1 instead.
    near.zoom(60.0f);  // would pass the centre
    EXPECT_EQ(0.1, near.distance);
    EXPECT_TRUE(vecNear(TCADVec3(0, -0.1, 0), near.position, 1e-12));
    near.zoom(1.0f);
    EXPECT_EQ(0.1, near.distance) << "no positive step moves the eye at 0.1";

    TCamera below;
    // The third step begins at 0.2, above the limit, and does not pass the centre, so it may end
    // at 0.04. It is a step beginning at 0.1 or less that is refused.
    for (int i = 0; i < 3; ++i) below.zoom(40.0f);  // 5 -> 1 -> 0.2 -> 0.04
    EXPECT_NEAR(0.04, below.distance, 1e-6);
    TCADVec3 stuck = below.position;
    below.zoom(40.0f);
    EXPECT_TRUE(vecNear(stuck, below.position, 0)) << "below 0.1 the eye no longer moves in";

    TCamera far;
    // Six doublings of 5 give 320; the seventh would give 640 and is cut to 425. The remaining
    // steps show that it stays there.
    for (int i = 0; i < 10; ++i) {
        far.zoom(-50.0f);  // doubles the distance each time
        ASSERT_LE(far.distance, 425.0);
        TCADVec3 centre = sum(far.position, scaled(far.distance, far.direction));
        ASSERT_TRUE(vecNear(TCADVec3(0, 0, 0), centre, 1e-9)) << "step " << i;
    }
    EXPECT_EQ(425.0, far.distance);
    EXPECT_TRUE(vecNear(TCADVec3(0, -425, 0), far.position, 0));
}

// The matrices gluPerspective and gluLookAt are documented to build, column-major.
std::array<double, 16> perspective(double fovy, double aspect, double zNear, double zFar) {
    // fovy * pi / 360 is half the angle in radians. The angle must lie between 0 and 180 degrees,
    // and aspect must not be 0.
    double f = 1.0 / std::tan(fovy * pi / 360.0);
    return {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (zFar + zNear) / (zNear - zFar), -1,
            0, 0, 2 * zFar * zNear / (zNear - zFar), 0};
}

std::array<double, 16> lookAt(TCADVec3 eye, TCADVec3 centre, TCADVec3 up) {
    TCADVec3 forward = difference(centre, eye);
    normalize(forward);
    // up must not be parallel to the view, or side has no length and cannot be normalized. upward
    // is computed afresh, so up need not be at right angles to the view.
    TCADVec3 side = cross(forward, up);
    normalize(side);
    TCADVec3 upward = cross(side, forward);
    return {side.x, upward.x, -forward.x, 0,
            side.y, upward.y, -forward.y, 0,
            side.z, upward.z, -forward.z, 0,
            -dot(side, eye), -dot(upward, eye), dot(forward, eye), 1};
}

::testing::AssertionResult matrixNear(const std::array<double, 16>& expected, GLenum which) {
    double got[16];
    glGetDoublev(which, got);
    for (int i = 0; i < 16; ++i) {
        // OpenGL may hold matrices in single precision, so the tolerance grows with the element;
        // below 1 it stays at 1e-5.
        double tolerance = 1e-5 * std::max(1.0, std::fabs(expected[i]));
        // Written as a negated test so that an element that is not a number counts as a mismatch.
        if (!(std::fabs(expected[i] - got[i]) <= tolerance))
            return ::testing::AssertionFailure()
                   << "element " << i << ": expected " << expected[i] << ", got " << got[i];
    }
    return ::testing::AssertionSuccess();
}

TEST_F(Camera, ApplyViewLoadsProjectionAndView) {
    testsupport::ensureGLContext();
    TCamera camera;
    camera.setViewpoint(TCADVec3(0.5, -1, 2));
    camera.turn(80.0f, -40.0f);
    camera.zoom(3.0f);
    TValueInertia::tickAll(0.05);  // part way: the drawn angle and direction lag
    camera.setViewportSize(300, 200);
    camera.applyView();

    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(GL_MODELVIEW, mode) << "the modelview matrix is left current";
    double smoothedFov = camera.fieldOfView(true);
    ASSERT_GT(smoothedFov, 0.0);
    // Makes sure that the drawn angle still lags; otherwise the next check could not tell it from
    // the goal.
    ASSERT_LT(smoothedFov, camera.fieldOfView(false));
    // 1.5 is 300 / 200, the viewport's aspect ratio.
    EXPECT_TRUE(matrixNear(perspective(smoothedFov, 1.5, 0.1, 500), GL_PROJECTION_MATRIX));
    // Ten units along the drawn direction. The distance of the centre does not change the matrix,
    // only its direction does.
    TCADVec3 centre = sum(camera.position, scaled(10.0, camera.viewDirection));
    EXPECT_TRUE(matrixNear(lookAt(camera.position, centre, camera.up), GL_MODELVIEW_MATRIX));
    EXPECT_GE(camera.up.z, 0.0);
}

TEST_F(Camera, ApplyViewKeepsTheProjectionForAnEmptyViewport) {
    testsupport::ensureGLContext();
    TCamera camera;
    camera.setViewpoint();
    TValueInertia::tickAll(1.0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A projection unlike a perspective one, so that any replacement would be noticed.
    glOrtho(-1, 1, -2, 2, -3, 3);
    std::array<double, 16> before;
    glGetDoublev(GL_PROJECTION_MATRIX, before.data());

    // Either side at 0 gives no usable aspect ratio, so the projection has to stay; the view
    // matrix must be loaded all the same.
    for (auto size : {std::make_pair(300, 0), std::make_pair(0, 300)}) {
        camera.setViewportSize(size.first, size.second);
        camera.applyView();
        EXPECT_TRUE(matrixNear(before, GL_PROJECTION_MATRIX)) << size.first << " x " << size.second;
        EXPECT_TRUE(matrixNear(lookAt(TCADVec3(0, 0, 0), TCADVec3(0, 10, 0), TCADVec3(0, 0, 1)),
                               GL_MODELVIEW_MATRIX));
    }
    // Neither size may leave an OpenGL error behind, as a perspective with an aspect of 0 would.
    EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

}  // namespace
