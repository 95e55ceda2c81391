"""Frames are drawn only when something on them changes: one scripted session (fade-in, the bar
opened, a button hovered, a drag, a wheel step, the next panorama opened while the bar folds,
full screen) run twice, once as the viewer runs
and once with SKYLUMEN_DRAW_EVERY_TICK=1, must show the same pictures at the same moments; and a
viewer at rest uses almost no processor time."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Viewer  # noqa: E402



def client_pixels(window):
    """Every pixel of the window's client area, as bytes."""
    shot = harness.screenshot()
    left, top, width, height = harness.window_geometry(window)
    rows = []
    for y in range(top, top + height):
        offset = (y * shot.width + left) * 3
        rows.append(shot.data[offset:offset + width * 3])
    return (width, height), b"".join(rows)


def differing_pixels(first, second):
    (size_a, data_a), (size_b, data_b) = first, second
    if size_a != size_b:
        return None
    return sum(1 for index in range(0, len(data_a), 3) if data_a[index:index + 3] != data_b[index:index + 3])


class IdleDrawingTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="skylumen-idle-")
        harness.make_panorama(os.path.join(self.folder, "scene.skl"), size=256)

    def session(self, environment):
        """The scripted session; the pictures after each step, once everything has come to rest."""
        pictures = []
        with Viewer(working_dir=self.folder, environment=environment) as viewer:
            window = viewer.main_window()
            viewer.wait_shown("scene.skl")
            pictures.append(("fade-in at rest", client_pixels(window)))

            harness.click(window, 200, 200)
            viewer.wait_rest("the bar opened", input_at_least=2)
            pictures.append(("bar opened", client_pixels(window)))

            _, _, width, _ = harness.window_geometry(window)
            # A pointer move is not counted as input: the hover is waited for on the screen,
            # where the button lights up.
            before = client_pixels(window)
            harness.mouse_move(window, width - 16, 16)
            harness.wait_until(lambda: differing_pixels(before, client_pixels(window)),
                               what="the close button lit under the pointer")
            viewer.wait_rest("the close button hovered")
            pictures.append(("close button hovered", client_pixels(window)))

            # A level drag: the turn then does not depend on how far the smoothed direction
            # has come between two moves, so both runs end at exactly the same view.
            harness.mouse_down(window, 600, 300)
            for step in range(1, 9):
                harness.mouse_move(window, 600 - 12 * step, 300)
            harness.mouse_up(window, 504, 300)
            viewer.wait_rest("the view dragged", input_at_least=4)
            pictures.append(("view dragged", client_pixels(window)))

            harness.mouse_move(window, 600, 300)
            harness.run(["xdotool", "click", "4"])
            viewer.wait_rest("the wheel zoom", input_at_least=5)
            pictures.append(("wheel zoom", client_pixels(window)))

            # Page Down right after a background click: the next panorama is opened (its faces
            # decoded on other threads) while the bar folds away. It is made only now and
            # removed at the end, so that start-up finds one panorama in the folder.
            second = harness.make_panorama(os.path.join(self.folder, "scene2.skl"), size=128)
            self.addCleanup(lambda: os.path.exists(second) and os.remove(second))
            harness.click(window, 200, 200)
            harness.key(window, "Next")
            viewer.wait_rest("the next panorama opened while the bar folded", input_at_least=8,
                             condition=lambda s: s.panorama == "scene2.skl" and s.shown)
            pictures.append(("next panorama opened while the bar folded", client_pixels(window)))

            screen_width, screen_height = harness.screen_size()
            harness.key(window, "f")
            viewer.wait_rest("full screen", condition=lambda s: s.full_screen and (s.width, s.height) == (screen_width, screen_height))
            pictures.append(("full screen", client_pixels(window)))

            harness.key(window, "Escape")
            self.assertEqual(viewer.wait_exit(), 0, viewer.output())
        os.remove(second)
        return pictures

    def test_skipping_unchanged_frames_shows_what_drawing_every_tick_shows(self):
        skipping = self.session({})
        every_tick = self.session({"SKYLUMEN_DRAW_EVERY_TICK": "1"})
        for (moment, picture), (_, reference) in zip(skipping, every_tick):
            (width, height), data = picture
            lit = sum(1 for index in range(0, len(data), 3 * 16) if max(data[index:index + 3]) > 40)
            self.assertGreater(lit, len(data) // (3 * 16) // 4, "%s: the panorama is not shown" % moment)
            differing = differing_pixels(picture, reference)
            self.assertEqual(differing, 0, "%s: %s of %d x %d pixels differ from the picture drawn on every tick"
                             % (moment, differing, width, height))

    def test_a_viewer_at_rest_uses_almost_no_processor_time(self):
        with Viewer(working_dir=self.folder) as viewer:
            viewer.main_window()
            rest = viewer.wait_shown("scene.skl")
            # Four seconds of wall time in which nothing changes: no frame drawn, no input.
            share = harness.cpu_share(viewer.process.pid, 4.0, still=lambda: viewer.status().sequence in
                                      (rest.sequence, rest.sequence + 1))
            # A generous bound: drawing on every tick costs tens of percent of a core here.
            self.assertLess(share, 0.05, "the viewer at rest used %.1f %% of a core" % (share * 100))


if __name__ == "__main__":
    harness.run_tests()
