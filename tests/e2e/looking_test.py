"""Looking around in the first minute, on a real display: holding look-up (or dragging past the
zenith) ends steady and upright at the pole's limit, as the offscreen renderer draws that view;
a drag keeps the point of the panorama under the pointer at a wide and at a narrow field of
view; a resize never shows a white band; an empty view says how to open a panorama."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Viewer  # noqa: E402
from navigation_test import AHEAD, FACE_COLOURS, Row, plain_face  # noqa: E402

STEEPEST = 89.5
# The up face in four quarters of colours no other face has: a view of the zenith shows all four,
# and a view turned over shows them swapped.
QUARTERS = [(240, 40, 40), (40, 200, 40), (40, 40, 240), (230, 230, 40)]


def quartered_face(path):
    (a, b, c, d) = ["rgb(%d,%d,%d)" % q for q in QUARTERS]
    harness.run(["convert", "-size", "64x64", "xc:" + a,
                 "-fill", b, "-draw", "rectangle 32,0 63,31",
                 "-fill", c, "-draw", "rectangle 0,32 31,63",
                 "-fill", d, "-draw", "rectangle 32,32 63,63", "-quality", "95", path])
    with open(path, "rb") as file:
        return file.read()


def quartered_cube(folder):
    faces = []
    for i, colour in enumerate(FACE_COLOURS):
        face = os.path.join(folder, "face%d.jpg" % i)
        faces.append(quartered_face(face) if i == 4 else plain_face(face, colour))
        os.remove(face)
    return harness.write_panorama(os.path.join(folder, "cube.skl"), faces)


def nearest_quarter(pixel):
    """The index of the quarter colour `pixel` shows, or None when it shows none of them."""
    for index, colour in enumerate(QUARTERS):
        if harness.close_to(pixel, colour, 40):
            return index
    return None


# Where the four quarters are read, as fractions of the view: away from the overlay's buttons.
PROBES = [(0.3, 0.25), (0.7, 0.25), (0.3, 0.6), (0.7, 0.6)]


def quarters_seen(image, left, top, width, height):
    return [nearest_quarter(image.pixel(left + int(width * fx), top + int(height * fy))) for fx, fy in PROBES]


def rendered_zenith(cube, width, height):
    """The quarters at the probes in the offscreen renderer's view straight up (the same limit)."""
    folder = tempfile.mkdtemp(prefix="skylumen-looking-render-")
    png = os.path.join(folder, "zenith.png")
    tool = os.path.join(harness.arguments().build_dir, "skl")
    harness.run([tool, "render", cube, "-o", png, "--pitch", "90", "--size", "%dx%d" % (width, height)], timeout=120)
    ppm = os.path.join(folder, "zenith.ppm")
    harness.run(["convert", png, "-depth", "8", ppm])
    with open(ppm, "rb") as file:
        image = harness.parse_ppm(file.read())
    return quarters_seen(image, 0, 0, width, height)


class PoleTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="skylumen-pole-")
        self.cube = quartered_cube(self.folder)
        self.viewer = self.enterContext(Viewer(working_dir=self.folder))
        self.window = self.viewer.main_window()
        self.viewer.wait_shown("cube.skl")
        _, _, width, height = harness.window_geometry(self.window)
        self.upright = rendered_zenith(self.cube, width, height)
        self.assertEqual(sorted(q for q in self.upright if q is not None), [0, 1, 2, 3],
                         "the rendered zenith shows each quarter once, got %s" % self.upright)

    def seen(self):
        left, top, width, height = harness.window_geometry(self.window)
        return quarters_seen(harness.screenshot(), left, top, width, height)

    def test_holding_look_up_ends_steady_and_upright_at_the_limit(self):
        harness.key_down(self.window, "Up")
        try:
            self.viewer.wait_status(lambda s: s.elevation is not None and s.elevation >= STEEPEST - 0.01,
                                    "the view at the pole's limit while Up is held")
            # Held on for thirty screenshots more (about three seconds): every picture is the
            # upright zenith, and the direction stays at the limit with the heading it had.
            for sample in range(30):
                seen = self.seen()
                status = self.viewer.status()
                self.assertEqual(seen, self.upright, "screenshot %d while held: expected the quarters %s, got %s"
                                 % (sample, self.upright, seen))
                self.assertAlmostEqual(status.elevation, STEEPEST, delta=0.01, msg="elevation while held")
                self.assertAlmostEqual(status.heading, 0.0, delta=0.01, msg="heading while held")
        finally:
            harness.key_up(self.window, "Up")
        self.viewer.wait_rest("Up released", condition=lambda s: abs(s.elevation - STEEPEST) < 0.01)
        self.assertEqual(self.seen(), self.upright, "after the release")

    def test_a_drag_past_the_zenith_stops_at_the_limit_facing_the_same_way(self):
        _, _, width, height = harness.window_geometry(self.window)
        x = int(width * 0.5)
        before = self.viewer.input_count()
        harness.mouse_down(self.window, x, int(height * 0.1))
        # Down the whole window three times over: far more than the quarter turn to the zenith.
        for sweep in range(3):
            for step in range(1, 11):
                harness.mouse_move(self.window, x, int(height * (0.1 + 0.08 * step)))
            if sweep < 2:
                harness.mouse_up(self.window, x, int(height * 0.9))
                harness.mouse_down(self.window, x, int(height * 0.1))
        harness.mouse_up(self.window, x, int(height * 0.9))
        status = self.viewer.wait_rest("the drags handled", input_at_least=before + 6)
        self.assertAlmostEqual(status.elevation, STEEPEST, delta=0.01, msg="expected the view at the limit")
        self.assertAlmostEqual(status.heading, 0.0, delta=0.5, msg="expected the heading kept, not turned round")
        seen = self.seen()
        self.assertEqual(seen, self.upright, "expected the upright zenith %s, got %s" % (self.upright, seen))


class DragTest(unittest.TestCase):
    """The edge between the left face and the face ahead is the mark: a drag that starts on it
    must leave it under the pointer where the drag ended."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="skylumen-drag-")
        quartered_cube(self.folder)
        self.viewer = self.enterContext(Viewer(working_dir=self.folder))
        self.window = self.viewer.main_window()
        self.viewer.wait_shown("cube.skl")

    def edge(self):
        x = Row(self.window).first(AHEAD)
        self.assertIsNotNone(x, "expected the face ahead in view")
        return x

    def drag(self, start, distance):
        _, _, _, height = harness.window_geometry(self.window)
        y = int(height * 0.35)
        before = self.viewer.input_count()
        harness.mouse_down(self.window, start, y)
        for step in range(1, 11):
            harness.mouse_move(self.window, start + distance * step // 10, y)
        harness.mouse_up(self.window, start + distance, y)
        self.viewer.wait_rest("the drag handled", input_at_least=before + 2)

    def check_mark_follows(self, fov):
        _, _, width, _ = harness.window_geometry(self.window)
        # First bring the edge to about 100 pixels left of the middle (far from the middle the
        # view's perspective makes a drag move it more, so a second drag corrects the first),
        # then drag it 200 to the right: the mark passes the middle symmetrically.
        target = width // 2 - 100
        for _ in range(3):
            start = self.edge()
            if abs(start - target) <= 10:
                break
            self.drag(start, target - start)
        self.assertLessEqual(abs(start - target), 10, "at fov %s: the edge did not come to %d, it is at %d"
                             % (fov, target, start))
        self.drag(start, 200)
        landed = self.edge()
        self.assertLess(abs(landed - (start + 200)), 20, "at fov %s: expected the edge under the pointer at %d, "
                        "got %d (moved %d for a 200-pixel drag)" % (fov, start + 200, landed, landed - start))

    def test_the_mark_stays_under_the_pointer_at_fov_90(self):
        self.assertAlmostEqual(self.viewer.status().fov, 90.0, delta=0.01)
        self.check_mark_follows(90)

    def test_the_mark_stays_under_the_pointer_at_fov_25(self):
        # The edge to the middle at the start's field of view, then zoomed in as far as the
        # viewer goes: a zoom keeps the middle's direction, so the edge stays in the narrow view.
        _, _, width, _ = harness.window_geometry(self.window)
        for _ in range(3):
            start = self.edge()
            if abs(start - width // 2) <= 10:
                break
            self.drag(start, width // 2 - start)
        harness.key_down(self.window, "plus")
        try:
            self.viewer.wait_status(lambda s: s.fov is not None and s.fov <= 25.01, "zoomed in to fov 25")
        finally:
            harness.key_up(self.window, "plus")
        self.viewer.wait_rest("zoomed in", condition=lambda s: s.fov <= 25.01)
        self.check_mark_follows(25)


WHITE = (255, 255, 255)


class ResizeTest(unittest.TestCase):
    def test_no_white_band_while_the_window_grows(self):
        folder = tempfile.mkdtemp(prefix="skylumen-resize-")
        quartered_cube(folder)
        viewer = self.enterContext(Viewer(working_dir=folder))
        window = viewer.main_window()
        viewer.wait_shown("cube.skl")
        for size in [(1000, 700), (600, 400), (1100, 800)]:
            harness.resize(window, *size)
            # Every picture from the resize until the viewer drew the new size and rests.
            shots = 0
            while True:
                status = viewer.status()
                shot = harness.screenshot()
                shots += 1
                left, top, width, height = harness.window_geometry(window)
                for row in range(top, top + height, 8):
                    pixels = shot.region(left, row, width, 1, 4)
                    white = harness.fraction(pixels, lambda p: harness.close_to(p, WHITE, 8))
                    self.assertLess(white, 0.5, "at %dx%d, screenshot %d: row %d is %.0f%% white"
                                    % (size[0], size[1], shots, row - top, 100 * white))
                if (status.width, status.height) == size and status.at_rest:
                    break
                viewer.wait_status(lambda s, q=status.sequence: s.sequence > q, "the viewer's next report")
        harness.key(window, "Escape")
        self.assertEqual(viewer.wait_exit(), 0)


class EmptyViewTest(unittest.TestCase):
    def test_the_empty_view_says_how_to_open_a_panorama_until_one_shows(self):
        folder = tempfile.mkdtemp(prefix="skylumen-empty-")
        viewer = self.enterContext(Viewer(working_dir=folder))
        window = viewer.main_window()
        viewer.wait_rest("the empty view drawn")
        left, top, width, height = harness.window_geometry(window)

        def hint_pixels(shot):
            # The band below the bar where the hint stands.
            band = shot.region(left + width // 4, top + height // 2 + 60, width // 2, 50, 2)
            return harness.fraction(band, lambda p: min(p) > 160)

        empty = hint_pixels(harness.screenshot())
        self.assertGreater(empty, 0.02, "expected light text below the bar in the empty view, got %.1f%%" % (100 * empty))
        path = quartered_cube(folder)
        viewer.open_file(window, path)
        viewer.wait_shown(path)
        shown = hint_pixels(harness.screenshot())
        self.assertLess(shown, 0.005, "expected the hint gone with a panorama shown, got %.1f%% light" % (100 * shown))
        harness.key(window, "Escape")
        self.assertEqual(viewer.wait_exit(), 0)


if __name__ == "__main__":
    harness.run_tests()
