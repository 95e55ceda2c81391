// The turn of a drag, solved from two rays: the direction grabbed at the press and the ray through
// the pointer. At every field of view, from the centre, off the centre and near the poles, the
// grabbed direction must show within a pixel of the pointer, and at the view's limit short of a
// pole the heading must turn no more than the pointer's own motion about the pole implies.
#include <gtest/gtest.h>
#include <array>
#include <cmath>
#include <string>
#include <vector>
#include "camera/camera.h"
#include "camera/viewrays.h"
#include "core/valueinertia.h"

namespace {

const double pi = 3.14159265358979323846;
const double degree = pi / 180.0;
const int width = 800, height = 600;

// Degrees in (-180, 180].
double wrapped(double degrees) { return degrees - 360.0 * std::ceil((degrees - 180.0) / 360.0); }

double headingOf(const TCADVec3& d) { return std::atan2(d.x, d.y) / degree; }
double elevationOf(const TCADVec3& d) { return std::asin(d.z / length(d)) / degree; }

// Where `direction` shows in the view the camera turns to, in pixels; false when behind the eye.
bool pixelOf(const TCamera& camera, const TCADVec3& direction, double& x, double& y) {
    const TViewAngles view = viewAnglesOf(camera.direction);
    const double ahead = dot(direction, viewForward(view));
    if (ahead <= 0.0) return false;
    const double half = std::tan(camera.fieldOfView(false) * degree / 2.0);
    x = (dot(direction, viewRight(view)) / ahead / (half * width / height) + 1.0) * width / 2.0;
    y = (1.0 - dot(direction, viewUp(view)) / ahead / half) * height / 2.0;
    return true;
}

class DragTurn : public ::testing::Test {
protected:
    void SetUp() override { getInertia(); }
    void TearDown() override { destroyInertia(); }

    // A panorama camera at rest looking at (heading, elevation) with the field of view `fov`.
    static void lookAt(TCamera& camera, double fov, double heading, double elevation) {
        camera.setViewpoint();
        camera.direction = viewForward({heading * degree, elevation * degree});
        camera.viewDirection = camera.direction;
        camera.fov = fov;
        TValueInertia::tickAll(1000.0);
        camera.updateUp();
        camera.setViewportSize(width, height);
    }
};

TEST_F(DragTurn, TheGrabbedDirectionStaysWithinAPixelOfThePointer) {
    // The presses and the pointer's moves from them, in pixels, each made in ten steps. At the
    // limit only the moves that the limit lets a view follow: sideways, and away from the pole.
    struct Start {
        const char* what;
        double elevation;
        int x, y;
        std::vector<std::array<int, 2>> moves;
    };
    const Start starts[] = {
        {"centre", 0, 400, 300, {{-200, 0}, {0, 150}, {120, -90}, {5, 0}, {-3, 4}}},
        {"200 px off the centre", 0, 600, 300, {{-200, 0}, {-150, 120}, {5, 0}}},
        {"200 px off, looking up", 20, 400, 100, {{0, 200}, {40, 100}, {-3, 4}}},
        {"near the zenith", 89.5, 400, 450, {{0, -150}, {5, 0}, {-40, -100}}},
        {"near the zenith, off the centre", 89.5, 250, 150, {{0, -100}, {-5, 0}, {-20, -60}}},
        {"near the nadir", -89.5, 400, 150, {{0, 150}, {5, 0}, {-40, 100}}},
        {"near the nadir, off the centre", -89.5, 560, 470, {{0, 100}, {5, 0}, {20, 60}}},
    };
    for (double fov : {25.0, 90.0, 120.0})
        for (const Start& start : starts)
            for (const auto& move : start.moves) {
                SCOPED_TRACE(::testing::Message() << "fov " << fov << ", " << start.what << ", move (" << move[0] << ", "
                                                  << move[1] << ")");
                TCamera camera;
                lookAt(camera, fov, 30, start.elevation);
                TDragHold hold = camera.holdAt(start.x, start.y, true);
                double x0, y0;
                ASSERT_TRUE(pixelOf(camera, hold.grabbed, x0, y0));
                ASSERT_NEAR(start.x, x0, 1e-6) << "the grabbed direction is the one under the press";
                ASSERT_NEAR(start.y, y0, 1e-6);
                for (int step = 1; step <= 10; ++step) {
                    const double x = start.x + move[0] * step / 10.0, y = start.y + move[1] * step / 10.0;
                    camera.dragTo(hold, x, y);
                    ASSERT_LE(std::fabs(elevationOf(camera.direction)), TCamera::steepestElevation + 1e-9);
                    double gotX, gotY;
                    ASSERT_TRUE(pixelOf(camera, hold.grabbed, gotX, gotY)) << "step " << step;
                    const double miss = std::hypot(gotX - x, gotY - y);
                    EXPECT_LT(miss, 1.0) << "step " << step << ": expected the grabbed direction under the pointer at ("
                                         << x << ", " << y << "), got (" << gotX << ", " << gotY << ")";
                    if (miss >= 1.0) break;
                }
            }
}

TEST_F(DragTurn, FromOffTheCentreToTheCentreTurnsByTheAngleBetweenThem) {
    // At 829 x 593 (the window's start size) a drag from 200 px right of the centre to it turns
    // the view right by atan(200 * 2 tan(fov / 2) / 593): 34.0 degrees at fov 90, 49.4 at 120.
    struct Case {
        double fov, expected;
    } cases[] = {{25, std::atan(400 * std::tan(12.5 * degree) / 593) / degree}, {90, 34.0}, {120, 49.4}};
    for (const Case& c : cases) {
        TCamera camera;
        lookAt(camera, c.fov, 0, 0);
        camera.setViewportSize(829, 593);
        TDragHold hold = camera.holdAt(829 / 2.0 + 200, 593 / 2.0, true);
        camera.dragTo(hold, 829 / 2.0, 593 / 2.0);
        EXPECT_NEAR(c.expected, headingOf(camera.direction), 0.05) << "fov " << c.fov;
        EXPECT_NEAR(0.0, elevationOf(camera.direction), 1e-9) << "fov " << c.fov;
    }
}

// The angle the pointer's step from (x0, y0) to (x1, y1) turns about the vertical, as the view
// `view` shows the two points: what the pointer's own motion implies for the heading.
double pointerTurn(const TCamera& camera, const TViewAngles& view, double x0, double y0, double x1, double y1) {
    double a0, b0, a1, b1;
    camera.imagePoint(x0, y0, camera.fieldOfView(false), a0, b0);
    camera.imagePoint(x1, y1, camera.fieldOfView(false), a1, b1);
    return std::fabs(wrapped(headingOf(rayThroughImage(view, a1, b1)) - headingOf(rayThroughImage(view, a0, b0))));
}

TEST_F(DragTurn, AtTheLimitTheHeadingTurnsAsThePointerTurnsAboutThePole) {
    // The view at the limit, the pointer moved one pixel at a time along a line, past the pole,
    // round it, across the view's lower half. Near the pole the heading must follow the pointer's
    // turn about it and never jump: each step turns it by at most what the step turns about the
    // vertical in the view before or after it (the pole's place in the picture moves with the
    // elevation) and 15 degrees, and the whole drag by the pointer's whole turn in the view of
    // the press, within 3 degrees (where the limit lets the grabbed point follow, exactly), when
    // it ends at the limit. Away from the pole a few pixels turn
    // it little. A straight drag through the pole's point turns nothing.
    struct Path {
        const char* what;
        double elevation;
        int x0, y0, x1, y1;
    };
    const Path paths[] = {
        {"across the centre, looking up", 89.5, 380, 300, 420, 300},
        {"five pixels from the centre, looking up", 89.5, 400, 300, 405, 300},
        {"across the lower half, looking up", 89.5, 300, 450, 500, 450},
        {"round the top of the pole, looking up", 89.5, 300, 280, 500, 290},
        {"from the top to the bottom beside the pole", 89.5, 400, 100, 401, 500},
        {"across the centre, looking down", -89.5, 380, 300, 420, 300},
        {"across the upper half, looking down", -89.5, 300, 150, 500, 150},
    };
    for (double fov : {25.0, 90.0, 120.0})
        for (const Path& path : paths) {
            SCOPED_TRACE(::testing::Message() << "fov " << fov << ", " << path.what);
            TCamera camera;
            lookAt(camera, fov, 0, path.elevation);
            const TViewAngles pressed = viewAnglesOf(camera.direction);
            TDragHold hold = camera.holdAt(path.x0, path.y0, true);
            const int steps = std::max(std::abs(path.x1 - path.x0), std::abs(path.y1 - path.y0));
            double x = path.x0, y = path.y0, total = 0.0;
            for (int step = 1; step <= steps; ++step) {
                const double nx = path.x0 + (path.x1 - path.x0) * double(step) / steps;
                const double ny = path.y0 + (path.y1 - path.y0) * double(step) / steps;
                const TViewAngles before = viewAnglesOf(camera.direction);
                camera.dragTo(hold, nx, ny);
                const TViewAngles after = viewAnglesOf(camera.direction);
                const double implied =
                    std::max(pointerTurn(camera, before, x, y, nx, ny), pointerTurn(camera, after, x, y, nx, ny));
                const double turned = wrapped((after.heading - before.heading) / degree);
                ASSERT_LE(std::fabs(turned), implied + 15.0)
                    << "step " << step << " to (" << nx << ", " << ny << "): the pointer implied " << implied;
                total += turned;
                x = nx, y = ny;
            }
            if (std::fabs(std::fabs(elevationOf(camera.direction)) - TCamera::steepestElevation) < 1e-9 &&
                std::string(path.what).find("beside") == std::string::npos) {
                const double whole = pointerTurn(camera, pressed, path.x0, path.y0, path.x1, path.y1);
                EXPECT_NEAR(whole, std::fabs(total), 3.0) << "the whole drag's turn against the pointer's";
            }
        }
}

TEST_F(DragTurn, AFivePixelDragAtTheLimitAwayFromThePoleTurnsLittle) {
    // Looking up at the limit, a 5-pixel drag across the lower part of the view (well away from
    // the pole) turns the heading by the pointer's own turn about the pole: a degree or two, not
    // the tens of degrees a turn counted in pixels gives there.
    for (double fov : {25.0, 90.0, 120.0}) {
        TCamera camera;
        lookAt(camera, fov, 0, 89.5);
        const TViewAngles before = viewAnglesOf(camera.direction);
        double a0, b0, a1, b1;
        camera.imagePoint(400, 500, fov, a0, b0);
        camera.imagePoint(405, 500, fov, a1, b1);
        const double implied =
            headingOf(rayThroughImage(before, a1, b1)) - headingOf(rayThroughImage(before, a0, b0));
        TDragHold hold = camera.holdAt(400, 500, true);
        for (int x = 401; x <= 405; ++x) camera.dragTo(hold, x, 500);
        EXPECT_NEAR(-implied, headingOf(camera.direction), 0.02 * std::fabs(implied)) << "fov " << fov;
        EXPECT_LT(std::fabs(headingOf(camera.direction)), 3.0) << "fov " << fov;
        EXPECT_NEAR(89.5, elevationOf(camera.direction), 1e-9) << "fov " << fov;
    }
}

TEST_F(DragTurn, PullingTheSkyPastThePoleStopsTheViewFacingTheSameWay) {
    // From the top of the view down to its bottom, again and again: the pulls carry the view to
    // the zenith and would carry it over; it stops at the limit with the heading it had. The
    // same at the nadir.
    // The pointer's motion comes in steps of any size: a busy desktop merges a fast drag's
    // motion into few events, down to one jump from the press to the release.
    for (int step : {4, 48, 480})
    for (double sign : {1.0, -1.0})
        for (double fov : {25.0, 90.0, 120.0}) {
            TCamera camera;
            lookAt(camera, fov, 40, 0);
            // Enough pulls of the view's height to pass the pole at every field of view.
            for (int pull = 0; pull < 8; ++pull) {
                const int from = sign > 0 ? 60 : 540, to = sign > 0 ? 540 : 60;
                TDragHold hold = camera.holdAt(400, from, false);
                for (int y = from + (sign > 0 ? step : -step); sign > 0 ? y <= to : y >= to;
                     y += sign > 0 ? step : -step) {
                    camera.dragTo(hold, 400, y);
                    ASSERT_NEAR(40.0, headingOf(camera.direction), 1e-6)
                        << "steps of " << step << " px, fov " << fov << ", pull " << pull << " at y " << y
                        << ": turned round";
                }
                // Off the centre line too: the heading moves a little, never round.
                camera.dragTo(hold, 403, to);
                EXPECT_LT(std::fabs(wrapped(headingOf(camera.direction) - 40.0)), 90.0);
                camera.dragTo(hold, 400, to);
            }
            EXPECT_NEAR(sign * TCamera::steepestElevation, elevationOf(camera.direction), 1e-9)
                << "steps of " << step << " px, fov " << fov;
            EXPECT_NEAR(40.0, headingOf(camera.direction), 1e-6) << "steps of " << step << " px, fov " << fov;
        }
}

TEST_F(DragTurn, ViewShowingPlacesTheDirectionExactlyWhereItCan) {
    // The solution itself, beyond any limit: the direction lands on the image point exactly.
    const TViewAngles nears[] = {{0.3, 0.1}, {-2.0, 1.2}, {1.0, -1.3}};
    const double points[][2] = {{0.0, 0.0}, {0.5, -0.3}, {-1.2, 0.9}, {0.05, 1.5}};
    for (const TViewAngles& near : nears)
        for (const auto& point : points) {
            // A direction that view `near` shows near the point, so a view that shows it there exists.
            const TCADVec3 seen = rayThroughImage(near, point[0] + 0.1, point[1] - 0.05);
            const TViewAngles view = viewShowing(seen, point[0], point[1], near);
            const TCADVec3 got = rayThroughImage(view, point[0], point[1]);
            EXPECT_NEAR(1.0, dot(got, seen), 1e-12) << "near (" << near.heading << ", " << near.elevation
                                                    << "), point (" << point[0] << ", " << point[1] << ")";
            EXPECT_LT(std::fabs(view.heading - near.heading), pi) << "the heading within half a turn";
        }
}

}  // namespace
