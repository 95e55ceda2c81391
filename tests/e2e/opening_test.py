"""A panorama that takes seconds to open (six 8192-pixel faces of noise) does not freeze the window: while
its faces are decoded the viewer shows how far it has come, draws at a new size when the window
is resized, and closes on Escape, leaving no temporary files behind."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Viewer  # noqa: E402

LARGE_FACE = 8192


def large_panorama(folder):
    """Six copies of one 8192-pixel face of colour noise, progressive: the slowest kind of JPEG
    to decode (a few seconds a face), so the opening certainly lasts while the test looks. The
    noise is a 1024-pixel tile repeated, which costs the decoder as much as noise everywhere."""
    tile = os.path.join(folder, "noise.ppm")
    harness.run(["convert", "-seed", "7", "-size", "1024x1024", "xc:rgb(128,100,90)", "-channel", "RGB",
                 "+noise", "Random", "-type", "TrueColor", "-depth", "8", tile], timeout=300)
    face = os.path.join(folder, "face.jpg")
    repeat = str(LARGE_FACE // 1024)
    harness.run(["vips", "replicate", tile, face + "[Q=85,interlace]", repeat, repeat], timeout=300)
    os.remove(tile)
    with open(face, "rb") as file:
        data = file.read()
    os.remove(face)
    return harness.write_panorama(os.path.join(folder, "large.skl"), [data] * 6)


def light_share(window, shot):
    """The share of light pixels in the band below the middle where the view's hint stands."""
    left, top, width, height = harness.window_geometry(window)
    band = shot.region(left + width // 4, top + height // 2 + 60, width // 2, 50, 2)
    return harness.fraction(band, lambda p: min(p) > 160)


class OpeningTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.source = tempfile.mkdtemp(prefix="skylumen-opening-source-")
        cls.large = large_panorama(cls.source)

    def test_the_window_answers_while_a_large_panorama_opens_and_escape_closes_it(self):
        folder = tempfile.mkdtemp(prefix="skylumen-opening-")
        os.symlink(self.large, os.path.join(folder, "large.skl"))
        temporary = tempfile.mkdtemp(prefix="skylumen-opening-tmp-")
        viewer = self.enterContext(Viewer(working_dir=folder, environment={"TMPDIR": temporary}))
        # The start-up open of the folder's panorama: the window comes up and answers.
        viewer.wait_status(lambda s: s.opening, "the large panorama opening")
        window = viewer.window(harness.MAIN_WINDOW_TITLE)
        harness.resize(window, 700, 500)
        viewer.wait_status(lambda s: s.opening and (s.width, s.height) == (700, 500),
                           "the viewer drawing at 700x500 while the panorama opens")
        progress = harness.wait_until(lambda: light_share(window, harness.screenshot()) > 0.02,
                                      what="the opening's progress drawn below the middle",
                                      got=lambda: "%.1f%% light" % (100 * light_share(window, harness.screenshot())))
        self.assertTrue(progress)
        status = viewer.status()
        self.assertTrue(status.opening and not status.shown,
                        "expected the panorama still opening when Escape is pressed, got %s" % status)
        harness.key(window, "Escape")
        self.assertEqual(viewer.wait_exit(), 0, viewer.output())
        last = viewer.status()
        self.assertFalse(last.shown, "expected the viewer closed before the panorama was shown, got %s" % last)
        left = [name for _, _, files in os.walk(temporary) for name in files]
        self.assertEqual(left, [], "files left in the temporary directory")
        self.assertEqual(os.listdir(temporary), [], "the viewer's private directory left behind")


if __name__ == "__main__":
    harness.run_tests()
