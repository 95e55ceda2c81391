"""Looking around on a real display: a left drag turns the view so that the picture follows the
pointer, the wheel zooms in and out, and the overlay's open button opens a panorama through the
dialog and folds the bar away, with the overlay still drawn over the new panorama."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Viewer  # noqa: E402

# Plain faces, none of them green or yellow like the overlay's icons: ahead (face 1) grey,
# left (face 3) magenta, right (face 2) blue.
FACE_COLOURS = [(200, 60, 60), (128, 128, 128), (60, 60, 200), (200, 60, 200), (60, 200, 200), (90, 90, 90)]
AHEAD, LEFT = FACE_COLOURS[1], FACE_COLOURS[3]


def plain_face(path, colour):
    harness.run(["convert", "-size", "64x64", "xc:rgb(%d,%d,%d)" % colour, "-quality", "95", path])
    with open(path, "rb") as file:
        return file.read()


def coloured_cube(folder, name="cube.skl"):
    faces = [plain_face(os.path.join(folder, "face%d.jpg" % i), colour) for i, colour in enumerate(FACE_COLOURS)]
    for i in range(6):
        os.remove(os.path.join(folder, "face%d.jpg" % i))
    return harness.write_panorama(os.path.join(folder, name), faces)


class Row:
    """One screenshot row through the middle of the window's client area, above the arrow pad."""

    def __init__(self, window, height_fraction=0.35):
        self.left, self.top, self.width, self.height = harness.window_geometry(window)
        shot = harness.screenshot()
        y = self.top + int(self.height * height_fraction)
        self.pixels = shot.region(self.left, y, self.width, 1)

    def first(self, colour, start=0):
        for x in range(start, len(self.pixels)):
            if harness.close_to(self.pixels[x], colour, 30):
                return x
        return None

    def run_of(self, colour):
        """Start and length of the pixels of `colour` in the row."""
        start = self.first(colour)
        if start is None:
            return None, 0
        end = start
        while end < len(self.pixels) and harness.close_to(self.pixels[end], colour, 30):
            end += 1
        return start, end - start


class NavigationTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="skylumen-navigation-")
        coloured_cube(self.folder)
        self.viewer = self.enterContext(Viewer(working_dir=self.folder))
        self.window = self.viewer.main_window()
        self.viewer.wait_shown("cube.skl")  # the first panorama fades in from black

    def test_a_left_drag_to_the_right_moves_the_picture_with_the_pointer(self):
        before = Row(self.window).first(AHEAD)
        self.assertIsNotNone(before, "expected face 1 (grey) ahead")
        self.assertGreater(before, 20, "expected face 3 (magenta) at the left edge, face 1 starting at %d" % before)
        x, y = self.window_point(0.3, 0.3)
        before_input = self.viewer.input_count()
        harness.mouse_down(self.window, x, y)
        for step in range(1, 21):
            harness.mouse_move(self.window, x + 10 * step, y)
        harness.mouse_up(self.window, x + 200, y)
        self.viewer.wait_rest("the drag handled and the smoothed direction at rest", input_at_least=before_input + 2)
        after = Row(self.window).first(AHEAD)
        self.assertIsNotNone(after, "expected face 1 still in view")
        moved = after - before
        # 200 pixels turn the view by about 23 degrees; at this field of view the edge between
        # faces 3 and 1 travels to the right by roughly the same number of pixels.
        self.assertGreater(moved, 100, "expected the left edge of face 1 to follow the pointer to the right, "
                           "it moved by %d pixels" % moved)
        self.assertLess(moved, 320, "expected the picture to follow the pointer, it moved by %d pixels" % moved)

    def test_the_wheel_zooms_in_and_out(self):
        _, ahead = Row(self.window).run_of(AHEAD)
        x, y = self.window_point(0.5, 0.3)
        harness.mouse_move(self.window, x, y)
        before = self.viewer.input_count()
        for _ in range(3):
            harness.run(["xdotool", "click", "4"])  # wheel away from the user: zoom in
        self.viewer.wait_rest("three wheel steps handled and the zoom at rest", input_at_least=before + 3)
        _, zoomed_in = Row(self.window).run_of(AHEAD)
        self.assertGreater(zoomed_in, ahead + 20,
                           "expected face 1 wider after zooming in: %d pixels before, %d after" % (ahead, zoomed_in))
        for _ in range(6):
            harness.run(["xdotool", "click", "5"])
        self.viewer.wait_rest("six more wheel steps handled and the zoom at rest", input_at_least=before + 9)
        _, zoomed_out = Row(self.window).run_of(AHEAD)
        self.assertLess(zoomed_out, ahead - 20,
                        "expected face 1 narrower after zooming out: %d pixels at first, %d after" % (ahead, zoomed_out))

    def window_point(self, x_fraction, y_fraction):
        _, _, width, height = harness.window_geometry(self.window)
        return int(width * x_fraction), int(height * y_fraction)


class OpenButtonTest(unittest.TestCase):
    def test_the_open_button_loads_through_the_dialog_and_folds_the_bar(self):
        folder = tempfile.mkdtemp(prefix="skylumen-open-button-")
        empty = tempfile.mkdtemp(prefix="skylumen-open-empty-")
        path = coloured_cube(folder, "chosen.skl")
        viewer = self.enterContext(Viewer(working_dir=empty))
        window = viewer.main_window()
        viewer.wait_rest("the bar unfolded at the window centre")
        _, _, width, height = harness.window_geometry(window)
        # "open_but" sits at (-70, -30, 30, 70) around the centre, y upwards.
        open_x, open_y = width // 2 - 50, height - (height // 2 + 50)
        harness.click(window, open_x, open_y)
        viewer.choose_in_dialog(viewer.open_dialog(), path)
        harness.wait_until(lambda: path in harness.window_title(window), what="the caption naming " + path,
                           got=lambda: harness.window_title(window))
        viewer.wait_shown(path)  # the bar folds into the pointer; the panorama fades in
        left, top, width, height = harness.window_geometry(window)
        shot = harness.screenshot()
        folder_icon = shot.region(left + open_x - 12, top + open_y - 12, 24, 24)
        yellow = harness.fraction(folder_icon, lambda p: p[0] > 190 and p[1] > 150 and p[2] < 90)
        self.assertLess(yellow, 0.01, "expected the bar folded away, the folder icon still covers %.0f%%" % (100 * yellow))
        # The panorama is drawn, and the overlay's icons with it (their textures were resolved again).
        centre = shot.pixel(left + width // 2, top + height // 3)
        self.assertTrue(harness.close_to(centre, AHEAD, 30), "expected face 1 ahead, got %r" % (centre,))
        pad = shot.region(left + width // 2 - 90, top + height - 64, 180, 56)
        arrows = harness.fraction(pad, lambda p: p[1] > 170 and p[0] < 130 and p[2] < 130 and p[1] - p[0] > 80)
        self.assertGreater(arrows, 0.05, "expected the green arrow pad drawn, got %.1f%%" % (100 * arrows))


if __name__ == "__main__":
    harness.run_tests()
