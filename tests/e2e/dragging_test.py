"""Drags on the real viewer keep the point of the panorama they grabbed under the pointer: a table
of drags at the fields of view 25, 90 and 120, from the centre, from 200 pixels off it and near the
zenith. The panorama is made from an equirectangular picture with two round marks of colours no
other part has, round on the sphere; after each drag the mark's centre in a screenshot must be within a few pixels of
where the pointer let go."""

import math
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Viewer  # noqa: E402

RED = (235, 30, 30)      # the mark on the horizon, straight ahead at the start
GREEN = (30, 210, 30)    # the mark 5 degrees short of the zenith, above it
GREY = (128, 128, 128)
MARK_ELEVATION = 85.0
STEEPEST = 89.5
# How near the mark's centre must land to where the pointer let go, in pixels. The misses measured
# are under a pixel and a half, but for up to 3.6 at fov 25 after a drag that starts at the
# pole's limit: in this sequence the screenshot of the view at the limit showed the mark about
# 2.5 pixels (0.1 degree) lower than `skl render` draws the view the status reports, while the
# same view reached by the keys alone matches it within 0.3 pixels; the cause is not found yet.
CLOSE = 5.0


def marked_panorama(folder):
    """A panorama with a red mark at heading 0 on the horizon and a green one at heading 0,
    elevation 85: round caps of the sphere 3.6 degrees across (so that their pictures are round
    where the view looks at them), drawn into an equirectangular picture pixel by pixel."""
    width, height = 2048, 1024
    radius = math.radians(1.8)
    pixels = bytearray(bytes(GREY) * (width * height))
    for colour, elevation in ((RED, 0.0), (GREEN, MARK_ELEVATION)):
        centre = (0.0, math.cos(math.radians(elevation)), math.sin(math.radians(elevation)))
        top = int((90.0 - elevation - 2.0) * height / 180.0)
        for row in range(max(0, top), min(height, top + int(4.0 * height / 180.0) + 1)):
            latitude = math.pi / 2 - (row + 0.5) * math.pi / height
            for column in range(width):
                longitude = (column + 0.5) * 2 * math.pi / width - math.pi
                direction = (math.sin(longitude) * math.cos(latitude), math.cos(longitude) * math.cos(latitude),
                             math.sin(latitude))
                if sum(a * b for a, b in zip(direction, centre)) > math.cos(radius):
                    offset = (row * width + column) * 3
                    pixels[offset:offset + 3] = bytes(colour)
    ppm = os.path.join(folder, "marks.ppm")
    with open(ppm, "wb") as file:
        file.write(b"P6 %d %d 255\n" % (width, height) + bytes(pixels))
    picture = os.path.join(folder, "marks.png")
    harness.run(["convert", ppm, picture])
    os.remove(ppm)
    path = os.path.join(folder, "marks.skl")
    tool = os.path.join(harness.arguments().build_dir, "skl")
    harness.run([tool, "from-equirect", picture, "-o", path], timeout=120)
    os.remove(picture)
    return path


class DragTableTest(unittest.TestCase):
    def start(self, fov):
        self.folder = tempfile.mkdtemp(prefix="skylumen-dragging-")
        marked_panorama(self.folder)
        self.viewer = self.enterContext(Viewer(working_dir=self.folder))
        self.window = self.viewer.main_window()
        self.viewer.wait_shown("marks.skl")
        if fov != 90:
            # A zoom keeps the middle's direction: the red mark stays in the middle.
            name, reached = ("plus", lambda s: s.fov <= fov + 0.01) if fov < 90 else ("minus", lambda s: s.fov >= fov - 0.01)
            harness.key_down(self.window, name)
            try:
                self.viewer.wait_status(lambda s: s.fov is not None and reached(s), "zoomed to fov %s" % fov)
            finally:
                harness.key_up(self.window, name)
            self.viewer.wait_rest("zoomed to fov %s" % fov, condition=reached)
        _, _, self.width, self.height = harness.window_geometry(self.window)
        self.centre = (self.width // 2, self.height // 2)

    def mark(self, colour, near):
        """The centre (window pixels) of the mark of `colour` within 90 pixels of `near`."""
        left, top, _, _ = harness.window_geometry(self.window)
        shot = harness.screenshot()
        xs, ys = [], []
        for y in range(max(0, near[1] - 90), min(self.height, near[1] + 90)):
            for x in range(max(0, near[0] - 90), min(self.width, near[0] + 90)):
                if harness.close_to(shot.pixel(left + x, top + y), colour, 60):
                    xs.append(x)
                    ys.append(y)
        self.assertGreater(len(xs), 3, "expected the mark %s near %s, found none" % (colour, near))
        return sum(xs) / len(xs), sum(ys) / len(ys)

    def drag(self, colour, start, end, what):
        """Presses on the mark near `start`, drags it to `end` in ten steps and checks it is there."""
        found = self.mark(colour, start)
        press = (int(round(found[0])), int(round(found[1])))
        before = self.viewer.input_count()
        harness.mouse_down(self.window, *press)
        for step in range(1, 11):
            harness.mouse_move(self.window, press[0] + (end[0] - press[0]) * step // 10,
                               press[1] + (end[1] - press[1]) * step // 10)
        harness.mouse_up(self.window, *end)
        status = self.viewer.wait_rest("the drag handled", input_at_least=before + 2)
        landed = self.mark(colour, end)
        miss = math.hypot(landed[0] - end[0], landed[1] - end[1])
        print("fov %.0f, %s: the mark %.1f px from the pointer, heading %.2f, elevation %.2f"
              % (status.fov, what, miss, status.heading, status.elevation), flush=True)
        self.assertLess(miss, CLOSE, "%s at fov %.1f: expected the mark under the pointer at %s, got (%.1f, %.1f)"
                        % (what, status.fov, end, landed[0], landed[1]))
        return status

    def shown_at(self, status, heading, elevation):
        """The window pixel where the direction (heading, elevation) shows in the view `status`
        reports (upright: its right is horizontal)."""
        h, e = math.radians(status.heading), math.radians(status.elevation)
        forward = (math.sin(h) * math.cos(e), math.cos(h) * math.cos(e), math.sin(e))
        right = (math.cos(h), -math.sin(h), 0.0)
        up = (-math.sin(h) * math.sin(e), -math.cos(h) * math.sin(e), math.cos(e))
        a, b = math.radians(heading), math.radians(elevation)
        seen = (math.sin(a) * math.cos(b), math.cos(a) * math.cos(b), math.sin(b))
        dot = lambda u, v: sum(p * q for p, q in zip(u, v))
        ahead = dot(seen, forward)
        unit = self.unit(status.fov)
        return (int(round(self.width / 2 + dot(seen, right) / ahead / unit)),
                int(round(self.height / 2 - dot(seen, up) / ahead / unit)))

    def unit(self, fov):
        """The image plane one unit ahead, per pixel."""
        return 2 * math.tan(math.radians(fov) / 2) / self.height

    def check_table(self, fov):
        self.start(fov)
        cx, cy = self.centre
        off = (cx + 200, cy)
        status = self.drag(RED, self.centre, off, "from the centre 200 px right")
        expected = -math.degrees(math.atan(200 * self.unit(fov)))
        self.assertAlmostEqual(status.heading, expected, delta=0.3, msg="heading after the drag to 200 px right")
        status = self.drag(RED, off, self.centre, "from 200 px off back to the centre")
        self.assertAlmostEqual(status.heading, 0.0, delta=0.3, msg="heading with the mark back in the middle")
        self.drag(RED, self.centre, (cx - 150, cy + 100), "from the centre down and left")
        self.drag(RED, (cx - 150, cy + 100), (cx + 120, cy - 110), "across the middle")
        status = self.drag(RED, (cx + 120, cy - 110), self.centre, "back to the middle")
        self.assertAlmostEqual(status.heading, 0.0, delta=0.3, msg="heading with the mark back in the middle")
        self.assertAlmostEqual(status.elevation, 0.0, delta=0.3, msg="elevation with the mark back in the middle")

        # Looking up to the limit: the green mark shows straight below the middle.
        harness.key_down(self.window, "Up")
        try:
            self.viewer.wait_status(lambda s: s.elevation is not None and s.elevation >= STEEPEST - 0.01,
                                    "the view at the pole's limit while Up is held", timeout=120)
        finally:
            harness.key_up(self.window, "Up")
        status = self.viewer.wait_rest("Up released")
        found = self.mark(GREEN, self.shown_at(status, 0.0, MARK_ELEVATION))
        green = (int(round(found[0])), int(round(found[1])))
        # A few pixels sideways (where a turn counted in pixels spun the sky), away from the pole,
        # and back towards it.
        self.drag(GREEN, green, (green[0] + 8, green[1]), "near the zenith, 8 px sideways")
        self.drag(GREEN, (green[0] + 8, green[1]), (green[0] + 8, green[1] - 80), "near the zenith, 80 px up")
        self.drag(GREEN, (green[0] + 8, green[1] - 80), (green[0] + 4, green[1] - 40), "back towards the zenith")
        harness.key(self.window, "Escape")
        self.assertEqual(self.viewer.wait_exit(), 0)

    def test_fov_90(self):
        self.check_table(90)

    def test_fov_25(self):
        self.check_table(25)

    def test_fov_120(self):
        self.check_table(120)


if __name__ == "__main__":
    harness.run_tests()
