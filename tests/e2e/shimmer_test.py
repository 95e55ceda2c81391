"""Shimmer in the widest view, on screenshots of the real viewer: turning the view by a fraction
of a degree changes the picture clearly less with the faces' mip chains (the viewer's filtering)
than with one level read bilinearly (SKYLUMEN_FACE_FILTER=single, the filtering before the
chains), which skips texels and makes fine detail flicker while the view turns.

One panorama of black and white texel noise with 2048-pixel faces is made by the build's `skl
from-equirect`; each filtering gets a viewer of its own on it, zoomed out to the widest field
of view, and the same turn. The measure is the mean absolute difference of the view between the
two screenshots (as bench/filter_bench.cpp measures it in the process)."""

import math
import os
import random
import shutil
import struct
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Viewer  # noqa: E402

FACE_SIZE = 2048
# The equirectangular image's width holds a face's detail: a face spans width / pi pixels of it.
EQUIRECT_WIDTH = 2 * math.ceil(FACE_SIZE * math.pi / 2)
# The viewer's window (the form's client size) and the widest field of view the camera allows
# (camera/camera.cpp).
WINDOW_SIZE = (829, 593)
WIDEST_FOV = 120.0
# The part of the window measured: between the full-screen and close buttons at the top and the
# arrow pad at the bottom, which do not move when the view turns.
MEASURED_ROWS = (0.10, 0.75)
# Where the turning drags start, in the window: away from the overlay.
DRAG_START = (0.25, 0.40)
# A drag that ends within 3 pixels of its start is a click, which opens the control bar. The
# view is turned by two drags, out by TURN_OUT pixels and back by TURN_OUT - 1: a net turn of
# one pixel, about a third of a degree at the widest view.
TURN_OUT = 10
# The mip chains must shimmer at most this share of the single level's change.
MOST_RATIO = 0.85
# The two runs turn by the same angle, to the status's resolution.
SAME_TURN = 0.05


def noise_png(path, width, height, seed=1):
    """A greyscale PNG of black and white pixels chosen at random (with a fixed seed): detail at
    the finest scale and the highest contrast, which a minified single level turns into
    flicker."""
    noise = random.Random(seed).randbytes(width * height).translate(bytes(255 * (i & 1) for i in range(256)))
    rows = b"".join(b"\0" + noise[y * width:(y + 1) * width] for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    with open(path, "wb") as file:
        file.write(b"\x89PNG\r\n\x1a\n")
        file.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)))
        file.write(chunk(b"IDAT", zlib.compress(rows, 1)))
        file.write(chunk(b"IEND", b""))
    return path


def mean_absolute_difference(first, second, left, top, width, height):
    """The mean absolute difference of the R, G and B values of a rectangle of two screenshots."""
    total = 0
    for y in range(top, top + height):
        start = (y * first.width + left) * 3
        end = start + width * 3
        total += sum(abs(a - b) for a, b in zip(first.data[start:end], second.data[start:end]))
    return total / (width * height * 3)


def turn_between(before, after):
    """The heading's change in degrees, in -180 to 180."""
    return (after - before + 180.0) % 360.0 - 180.0


class ShimmerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="skylumen-shimmer-")
        equirect = noise_png(os.path.join(cls.folder, "noise.png"), EQUIRECT_WIDTH, EQUIRECT_WIDTH // 2)
        cls.panorama = os.path.join(cls.folder, "noise.skl")
        tool = os.path.join(harness.arguments().build_dir, "skl")
        harness.run([tool, "from-equirect", equirect, "-o", cls.panorama, "--size", str(FACE_SIZE)], timeout=300)
        os.remove(equirect)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder)

    def measure(self, environment):
        """Opens the panorama with `environment` added, zooms out to the widest view, turns it by
        one pixel's drag and returns (the picture's mean absolute difference, the turn in
        degrees)."""
        with Viewer(arguments_=[self.panorama], environment=environment) as viewer:
            window = viewer.main_window()
            shown = viewer.wait_shown(self.panorama)
            self.assertEqual((shown.width, shown.height), WINDOW_SIZE,
                             "expected the view drawn at %d x %d, got %d x %d" % (WINDOW_SIZE + (shown.width, shown.height)))
            _, _, width, height = harness.window_geometry(window)
            x, y = int(width * DRAG_START[0]), int(height * DRAG_START[1])
            # The pointer waits where the drags start, so that it is in the same place in every
            # screenshot.
            harness.mouse_move(window, x, y)

            # Holding "-" zooms out for as long as it is held; the camera stops at its widest view.
            before = viewer.input_count()
            harness.key_down(window, "minus")
            try:
                viewer.wait_status(lambda s: s.fov >= WIDEST_FOV, "the field of view zoomed out to %.2f" % WIDEST_FOV)
            finally:
                harness.key_up(window, "minus")
            viewer.wait_rest("the zoom key released and the view at rest at the widest field of view",
                             input_at_least=before + 1, condition=lambda s: s.fov == WIDEST_FOV)
            first = viewer.still(window, "the widest view before the turn")
            heading = viewer.status().heading

            before = viewer.input_count()
            harness.mouse_down(window, x, y)
            harness.mouse_move(window, x + TURN_OUT, y)
            harness.mouse_up(window, x + TURN_OUT, y)
            viewer.wait_rest("the first drag handled and the view at rest", input_at_least=before + 2,
                             condition=lambda s: s.heading != heading)
            harness.mouse_down(window, x + TURN_OUT, y)
            harness.mouse_move(window, x + 1, y)
            harness.mouse_up(window, x + 1, y)
            turned = viewer.wait_rest("the drag back handled and the view at rest", input_at_least=before + 4)
            self.assertFalse(turned.playing or turned.animating,
                             "expected neither rotation nor overlay animation after the drags, got status %s" % turned)
            self.assertEqual(turned.fov, WIDEST_FOV, "expected the field of view kept at %.2f, got %s"
                             % (WIDEST_FOV, turned.fov))
            second = viewer.still(window, "the widest view after the turn")

            left, top, width, height = harness.window_geometry(window)
            rows_top = top + int(height * MEASURED_ROWS[0])
            rows = int(height * MEASURED_ROWS[1]) - int(height * MEASURED_ROWS[0])
            change = mean_absolute_difference(first, second, left, rows_top, width, rows)
            return change, turn_between(heading, viewer.status().heading)

    def test_mip_chains_shimmer_less_than_one_bilinear_level_in_the_widest_view(self):
        chained, chained_turn = self.measure({})
        single, single_turn = self.measure({"SKYLUMEN_FACE_FILTER": "single"})
        print("widest view turned by %.2f degrees: mean absolute difference %.3f with the mip chains, "
              "%.3f with one bilinear level (ratio %.3f)" % (chained_turn, chained, single, chained / max(single, 1e-9)),
              file=sys.stderr)
        # One pixel's drag turns the widest view by about a third of a degree; less than a tenth
        # would mean the drags did not turn it as meant.
        self.assertGreater(abs(chained_turn), 0.1, "expected the view turned by about a third of a degree, "
                           "got %.2f degrees" % chained_turn)
        self.assertLessEqual(abs(chained_turn - single_turn), SAME_TURN,
                             "expected both runs turned by the same angle: %.2f degrees with the mip chains, "
                             "got %.2f with one bilinear level" % (chained_turn, single_turn))
        self.assertGreater(single, 0.0, "expected the turn to change the single level's picture, got no change")
        self.assertLessEqual(chained, MOST_RATIO * single,
                             "expected the mip chains' change at most %.2f times one bilinear level's (%.3f), "
                             "got %.3f (%.2f times)" % (MOST_RATIO, MOST_RATIO * single, chained, chained / single))


if __name__ == "__main__":
    harness.run_tests()
