"""A panorama whose faces are quick to decode but large to upload (six 8192-pixel faces of a smooth
gradient: 64 megapixels each, a few hundred kilobytes as JPEG) keeps the window answering at
every stage of its opening: while its faces are uploaded (a step into it from a small panorama,
which stays on screen and in the caption meanwhile) and while its mip chains are made after its
first frame. In each stage the viewer draws at a new size while the stage goes on, and Escape
closes it before the stage ends."""

import os
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Viewer  # noqa: E402

LARGE_FACE = 8192
# Each stage lasts several seconds with these faces (tens of seconds on a loaded machine); the
# window must answer within a few frames all the same. Generous bounds, so that a busy machine
# passes, yet far below the seconds a stage blocks a viewer that does it in one call.
ANSWER_TIMEOUT = 4.0
CLOSE_TIMEOUT = 6.0
# The opening itself on a loaded two-core machine.
OPEN_TIMEOUT = 300.0


def gradient_face(folder):
    """One 8192-pixel face: a vertical gradient from dark blue to light orange, every row one
    colour, so that it compresses to little and decodes fast. Made from one column, repeated."""
    column = [os.path.join(folder, name) for name in ("ramp.v", "column.v", "colour.v")]
    harness.run(["vips", "grey", column[0], str(LARGE_FACE), "1"])
    harness.run(["vips", "rot", column[0], column[1], "d90"])
    harness.run(["vips", "linear", column[1], column[2], "200 127.5 -127.5", "40 60 160", "--uchar"])
    face = os.path.join(folder, "face.jpg")
    harness.run(["vips", "replicate", column[2], face + "[Q=90]", str(LARGE_FACE), "1"], timeout=300)
    for path in column:
        os.remove(path)
    with open(face, "rb") as file:
        data = file.read()
    os.remove(face)
    return data


def answers_resize(test, viewer, window, size, stage):
    """Resizes the window and waits until the viewer draws at that size while `stage` (a
    condition on the status) still holds; returns the seconds it took."""
    started = time.monotonic()
    harness.resize(window, *size)
    viewer.wait_status(lambda s: stage(s) and (s.width, s.height) == size,
                       "the viewer drawing at %dx%d within %.0f s, before the stage ends" % (size + (ANSWER_TIMEOUT,)),
                       timeout=ANSWER_TIMEOUT)
    elapsed = time.monotonic() - started
    print("resize to %dx%d answered in %.2f s" % (size + (elapsed,)), file=sys.stderr)
    return elapsed


def closes_on_escape(test, viewer, window, stage, what, by="Escape", most_frames=None):
    """Closes the viewer by Escape or by the window's close button (the window manager's close,
    as a click on the title bar's button gives) and waits for it to exit; the last status must
    satisfy `stage`, which tells that the close came before the stage ended, and, with
    `most_frames`, show that no more frames than that were drawn before the close was taken."""
    # The focus first: frames drawn while the harness waits for it are not the viewer's delay.
    if by == "Escape":
        harness.focus_and_wait(window)
    frames = viewer.status().frames
    started = time.monotonic()
    if by == "Escape":
        harness.key(None, "Escape")
    else:
        harness.run(["wmctrl", "-i", "-c", hex(window)])
    test.assertEqual(viewer.wait_exit(timeout=CLOSE_TIMEOUT), 0, viewer.output())
    elapsed = time.monotonic() - started
    print("closed %s in %.2f s after %s" % (what, elapsed, by), file=sys.stderr)
    last = viewer.status()
    test.assertTrue(stage(last), "expected the viewer closed %s, got the last status %s" % (what, last))
    if most_frames is not None:
        test.assertLessEqual(last.frames - frames, most_frames, "expected the close taken at the next frame, got "
                             "%d frames drawn after %s" % (last.frames - frames, by))
    return elapsed


class LargeFacesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.source = tempfile.mkdtemp(prefix="skylumen-largefaces-source-")
        cls.large = harness.write_panorama(os.path.join(cls.source, "large.skl"), [gradient_face(cls.source)] * 6)

    def viewer_in(self, folder, opening):
        temporary = tempfile.mkdtemp(prefix="skylumen-largefaces-tmp-")
        viewer = self.enterContext(Viewer(working_dir=folder, environment={"TMPDIR": temporary},
                                          arguments_=[opening]))
        return viewer, temporary

    def assert_nothing_left(self, temporary):
        left = [name for _, _, files in os.walk(temporary) for name in files]
        self.assertEqual(left, [], "files left in the temporary directory")
        self.assertEqual(os.listdir(temporary), [], "the viewer's private directory left behind")

    def test_a_step_into_large_faces_answers_while_they_upload_and_keeps_the_panorama_shown(self):
        self.step_into_large_faces("Escape")

    def test_the_close_button_closes_while_large_faces_upload(self):
        self.step_into_large_faces("the close button")

    def step_into_large_faces(self, closing):
        folder = tempfile.mkdtemp(prefix="skylumen-largefaces-step-")
        small = harness.make_panorama(os.path.join(folder, "a-small.skl"), size=64)
        os.symlink(self.large, os.path.join(folder, "b-large.skl"))
        viewer, temporary = self.viewer_in(folder, small)
        viewer.wait_shown(small, timeout=OPEN_TIMEOUT)
        window = viewer.window(harness.MAIN_WINDOW_TITLE)
        harness.key(window, "Next")
        # A face uploaded and the next one on its way: the upload stage, which the count shows.
        uploading = lambda s: s.opening and 1 <= s.opened_faces < 6
        status = viewer.wait_status(uploading, "the large faces uploading, the count of faces moving",
                                    timeout=OPEN_TIMEOUT)
        self.assertTrue(status.shown and status.panorama == small,
                        "expected the small panorama still shown while the large one uploads, got %s" % status)
        self.assertIn("a-small.skl", harness.window_title(window), "the caption names the panorama on screen")
        answers_resize(self, viewer, window, (700, 500), uploading)
        answers_resize(self, viewer, window, (760, 540), uploading)
        # Given up: the opening ends without the large panorama ever being shown. The opening
        # turns to the window at most every 40 ms, each turn a frame: 0.2 s is five of them, and
        # the unwinding draws one more.
        closes_on_escape(self, viewer, window, lambda s: s.panorama == small and not s.chains,
                         "while the faces uploaded", by=closing, most_frames=6)
        self.assert_nothing_left(temporary)
        self.assertTrue(os.path.exists(small))

    def test_the_chains_of_large_faces_are_made_while_the_panorama_is_drawn_and_the_window_answers(self):
        folder = tempfile.mkdtemp(prefix="skylumen-largefaces-chains-")
        large = os.path.join(folder, "large.skl")
        os.symlink(self.large, large)
        viewer, temporary = self.viewer_in(folder, large)
        chaining = lambda s: s.shown and s.chains
        viewer.wait_status(chaining, "the large panorama shown, its chains being made", timeout=OPEN_TIMEOUT)
        window = viewer.window(harness.MAIN_WINDOW_TITLE)
        answers_resize(self, viewer, window, (700, 500), chaining)
        # Drawn meanwhile, from the faces' full images: the middle of the view is the face ahead's
        # gradient, not the black of an empty or frozen view.
        left, top, width, height = harness.window_geometry(window)

        def middle():
            return harness.screenshot().pixel(left + width // 2, top + height // 2)
        harness.wait_until(lambda: viewer.status().chains and sum(middle()) > 150,
                           timeout=ANSWER_TIMEOUT, what="the panorama drawn while its chains are made",
                           got=lambda: "the pixel %s, status %s" % (middle(), viewer.status()))
        answers_resize(self, viewer, window, (760, 540), chaining)
        closes_on_escape(self, viewer, window, chaining, "while the chains were made")
        self.assert_nothing_left(temporary)


if __name__ == "__main__":
    harness.run_tests()
