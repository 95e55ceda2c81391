"""Hostile panoramas on a real display: one viewer opens every file of the committed hostile
corpus through the open dialog, one after another. After each it must still be running, show
what its failure rules say (the file's own picture, the last good picture when the file was
refused unchanged, nothing after a decoder's error; the error box of either is dismissed), and answer
input: a background click opens the control bar around the pointer and the next folds it.
Its private temporary directory holds at most the six face files and is gone after it ends.

A named pipe named like a panorama beside good ones: the folder's listing and steps pass over
it without an error box; given as the argument, it is refused at once in the error box, after
which the window still answers; and one SIGTERM ends a viewer started on it."""

import os
import signal
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Viewer  # noqa: E402

CORPUS = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "corpus", "hostile")
BLACK = (0, 0, 0)
# The open button's place when the bar opens around a point, relative to it (y upwards).
OPEN_BUTTON = (-70, -30, 30, 70)


def read_manifest():
    entries = []
    with open(os.path.join(CORPUS, "manifest.tsv"), encoding="utf-8") as file:
        for line in file:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            name, expect, ahead, why, message = line.split("\t")
            colour = tuple(int(part) for part in ahead.split(",")) if ahead != "-" else None
            entries.append((name, expect, colour, why, message))
    return entries


def is_folder_yellow(pixel):
    return pixel[0] > 190 and pixel[1] > 150 and pixel[2] < 90


class HostileCorpusTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="skylumen-hostile-")  # no panorama at start
        self.tmpdir = tempfile.mkdtemp(prefix="skylumen-tmpdir-")
        # The pointer away from where the window opens: resting on the bar's play button, it
        # would bring up a tooltip over the open button the test looks at.
        harness.mouse_move(None, 2, 2)
        self.viewer = self.enterContext(Viewer(working_dir=self.folder, environment={"TMPDIR": self.tmpdir}))
        self.window = self.viewer.main_window()
        # Without a panorama at start the bar is open at the window centre, and the open
        # command (Ctrl+F1) leaves it as it is: a background click folds it first, so that
        # every file below starts with the bar folded.
        self.viewer.wait_rest("the bar unfolded at the start")
        _, _, width, height = harness.window_geometry(self.window)
        # The frame the viewer reports drawn reaches the screen a moment later on a busy
        # display: the test waits for the pixels themselves.
        harness.wait_until(lambda: self.open_button_share(width // 2, height // 2) > 0.05,
                           what="the bar open at the start (over 5 % of the open button's yellow)",
                           got=lambda: "%.1f %%" % (100 * self.open_button_share(width // 2, height // 2)))
        harness.click(self.window, width // 2 - 150, height // 2)
        self.viewer.wait_rest("the bar folded", input_at_least=2)
        harness.wait_until(lambda: self.open_button_share(width // 2, height // 2) < 0.01,
                           what="the bar folded (under 1 % of the open button's yellow)",
                           got=lambda: "%.1f %%" % (100 * self.open_button_share(width // 2, height // 2)))

    def centre(self):
        left, top, width, height = harness.window_geometry(self.window)
        return harness.screenshot().pixel(left + width // 2, top + height // 2)

    def assert_centre(self, colour, what):
        """The window's centre shows `colour`, once the viewer is at rest."""
        self.viewer.wait_rest("%s: the viewer at rest" % what)
        seen = [None]

        def shows():
            seen[0] = self.centre()
            return harness.close_to(seen[0], colour, 24)
        try:
            harness.wait_until(shows, what="%s: %r at the centre" % (what, colour), got=lambda: seen[0])
        except AssertionError:
            harness.screenshot(os.path.join(tempfile.gettempdir(), "skylumen-hostile-failure.png"))
            self.fail("%s: expected %r at the centre, got %r; status %s" % (what, colour, seen[0], self.viewer.status()))

    def open_button_share(self, x, y):
        """The share of the open button's yellow where the bar puts it around client point (x, y)."""
        left, top, _, _ = harness.window_geometry(self.window)
        x0, x1, y0, y1 = OPEN_BUTTON
        pixels = harness.screenshot().region(left + x + x0 + 4, top + y - y1 + 4, x1 - x0 - 8, y1 - y0 - 8)
        return harness.fraction(pixels, is_folder_yellow)

    def assert_answers_input(self, what):
        """A background click opens the bar around the pointer; the next one folds it."""
        _, _, width, height = harness.window_geometry(self.window)
        x, y = width // 2, height // 2
        before = self.viewer.input_count()
        harness.click(self.window, x, y)
        self.viewer.wait_rest("%s: the first click handled" % what, input_at_least=before + 2)
        share = [0.0]

        def share_is(predicate):
            share[0] = self.open_button_share(x, y)
            return predicate(share[0])
        try:
            harness.wait_until(lambda: share_is(lambda s: s > 0.05), what="%s: the bar open around the click" % what,
                               got=lambda: "%.1f%% of the open button's yellow" % (100 * share[0]))
        except AssertionError as error:
            harness.screenshot(os.path.join(tempfile.gettempdir(), "skylumen-hostile-failure.png"))
            self.fail("%s; status %s" % (error, self.viewer.status()))
        # Elsewhere on the background: a pointer that does not move would stall xdotool's --sync.
        harness.click(self.window, x - 150, y)
        self.viewer.wait_rest("%s: the second click handled" % what, input_at_least=before + 4)
        harness.wait_until(lambda: share_is(lambda s: s < 0.01), what="%s: the bar folded on the second click" % what,
                           got=lambda: "%.1f%% of the open button's yellow" % (100 * share[0]))

    def private_files(self):
        names = []
        for directory in os.listdir(self.tmpdir):
            names += os.listdir(os.path.join(self.tmpdir, directory))
        return names

    def test_opens_every_hostile_file_and_keeps_working(self):
        # HOSTILE_FROM and HOSTILE_LIMIT pick a part of the corpus when a failure is examined.
        entries = read_manifest()[int(os.environ.get("HOSTILE_FROM", "0")):int(os.environ.get("HOSTILE_LIMIT", "1000"))]
        if "HOSTILE_FROM" not in os.environ and "HOSTILE_LIMIT" not in os.environ:
            self.assertGreaterEqual(len(entries), 30)
        showing = BLACK
        for name, expect, colour, why, message in entries:
            what = "%s (%s, %s)" % (name, why, expect)
            try:
                self.viewer.open_file(self.window, os.path.join(CORPUS, name))
            except AssertionError as error:
                harness.screenshot(os.path.join(tempfile.gettempdir(), "skylumen-hostile-failure.png"))
                self.fail("%s: %s" % (what, error))
            path = os.path.join(CORPUS, name)
            if expect in ("error", "unchanged"):
                # A file refused by its size table and one whose face fails both keep the
                # picture; either refusal is reported in the error box with the sentence that
                # names the file and the face.
                text = self.viewer.dismiss_error_box()
                # The manifest's sentences name the file; the viewer names the path opened.
                message = os.path.join(CORPUS, message)
                self.assertEqual(text, message, "%s: expected the error %r, got %r" % (what, message, text))
            elif expect == "shown":
                showing = colour
                status = self.viewer.wait_shown(path)
                self.assertFalse(status.error, "%s: an unexpected error box: %s" % (what, status.error_text))
            self.assertTrue(self.viewer.running(), "%s: the viewer ended; output:\n%s" % (what, self.viewer.output()))
            self.assertEqual(harness.find_windows(harness.ERROR_BOX_TITLE), [], "%s: an unexpected error box" % what)
            self.assert_centre(showing, what)
            self.assert_answers_input(what)
            files = self.private_files()
            self.assertLessEqual(len(files), 6, "%s: private files %r" % (what, files))
            self.assertTrue(all(f.startswith("jjj") and f.endswith(".jpg") for f in files), "%s: %r" % (what, files))
        harness.key(self.window, "Escape")
        self.assertEqual(self.viewer.wait_exit(), 0, self.viewer.output())
        self.assertEqual(os.listdir(self.tmpdir), [], "TMPDIR after close")


class NamedPipeTest(unittest.TestCase):
    """A folder of a named pipe a.skl (no writer ever opens it: a plain open would wait for
    ever) and two good panoramas b.skl and c.skl."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="skylumen-pipe-")
        self.tmpdir = tempfile.mkdtemp(prefix="skylumen-pipe-tmpdir-")
        self.pipe = os.path.join(self.folder, "a.skl")
        os.mkfifo(self.pipe)
        self.good = os.path.join(self.folder, "b.skl")
        self.other = os.path.join(self.folder, "c.skl")
        harness.make_panorama(self.good)
        harness.make_panorama(self.other)

    def start(self, path):
        return self.enterContext(Viewer(working_dir=self.folder, environment={"TMPDIR": self.tmpdir},
                                        arguments_=[path]))

    def step_to(self, viewer, window, path):
        """Page Down, then waits until `path` is shown: no error box may come on the way."""
        harness.key(window, "Next")
        status = viewer.wait_status(lambda s: s.error or (s.shown and s.faded_in and s.at_rest and s.panorama == path),
                                    "Page Down to %s" % path)
        self.assertFalse(status.error, "Page Down to %s: expected no error box, got %r" % (path, status.error_text))

    def test_the_folder_shows_the_first_good_panorama_and_its_steps_pass_over_the_pipe(self):
        viewer = self.start(self.folder)
        status = viewer.wait_status(lambda s: s.error or (s.shown and s.faded_in and s.at_rest),
                                    "a panorama of the folder shown, or an error box")
        self.assertFalse(status.error, "expected no error box, got %r" % status.error_text)
        self.assertEqual(status.panorama, self.good, "expected the first panorama past the pipe")
        window = viewer.main_window()
        # b.skl to c.skl, then round past the pipe to b.skl again.
        self.step_to(viewer, window, self.other)
        self.step_to(viewer, window, self.good)
        status = viewer.status()
        self.assertEqual(status.error_text, "", "expected no error box ever shown, got %r" % status.error_text)
        self.assertEqual(harness.find_windows(harness.ERROR_BOX_TITLE), [], "an unexpected error box")
        harness.key(window, "Escape")
        self.assertEqual(viewer.wait_exit(), 0, viewer.output())

    def test_the_pipe_given_is_refused_at_once_and_the_window_still_answers(self):
        viewer = self.start(self.pipe)
        text = viewer.dismiss_error_box()
        expected = self.pipe + " is not a regular file (it is a named pipe)"
        self.assertEqual(text, expected, "expected the error %r, got %r" % (expected, text))
        self.assertTrue(viewer.running(), "the viewer ended; output:\n%s" % viewer.output())
        window = viewer.main_window()
        self.step_to(viewer, window, self.good)
        harness.key(window, "Escape")
        self.assertEqual(viewer.wait_exit(), 0, viewer.output())
        self.assertEqual(os.listdir(self.tmpdir), [], "TMPDIR after close")

    def test_one_sigterm_ends_a_viewer_started_on_the_pipe(self):
        viewer = self.start(self.pipe)
        box = viewer.error_box()
        self.assertIn("a.skl is not a regular file", viewer.status().error_text)
        os.kill(viewer.process.pid, signal.SIGTERM)
        status = viewer.wait_exit(20.0)
        self.assertEqual(status, -signal.SIGTERM, "expected the end by SIGTERM, got status %s; output:\n%s"
                         % (status, viewer.output()))
        self.assertIn("skylumen: stopped by SIGTERM", viewer.output())
        harness.wait_until(lambda: box not in harness.find_windows(harness.ERROR_BOX_TITLE), 20.0,
                           what="the error box's window gone with the viewer")
        self.assertEqual(os.listdir(self.tmpdir), [], "TMPDIR after the signal")

def peak_resident_mib(pid):
    """The peak resident memory (VmHWM) of the process, in MiB."""
    with open("/proc/%d/status" % pid, encoding="ascii") as file:
        for line in file:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    raise AssertionError("no VmHWM in the status of process %d" % pid)


class DecodingAheadTest(unittest.TestCase):
    """The folder neighbours of the panorama shown are decoded ahead without any action; one
    over the memory budget and one whose faces declare far more pixels than they hold are not
    touched: the viewer stays small at rest, no error box comes up until the step to them, and
    the step refuses each in one sentence."""

    def test_a_neighbour_the_open_would_refuse_is_never_decoded_ahead(self):
        folder = tempfile.mkdtemp(prefix="skylumen-ahead-")
        tmpdir = tempfile.mkdtemp(prefix="skylumen-ahead-tmpdir-")
        harness.make_panorama(os.path.join(folder, "a.skl"))
        # Six faces of 1024 pixels: 5.3 MiB each as textures, the fourth over a budget of 16 MiB.
        harness.make_panorama(os.path.join(folder, "b.skl"), size=1024)
        shutil.copy(os.path.join(CORPUS, "faces_declare_16384.skl"), os.path.join(folder, "c.skl"))
        viewer = self.enterContext(Viewer(working_dir=folder, arguments_=["a.skl"],
                                          environment={"TMPDIR": tmpdir, "SKYLUMEN_MEMORY_BUDGET_MB": "16"}))
        window = viewer.main_window()
        viewer.wait_shown()
        # The decoding ahead of b.skl begins once a.skl is at rest; refused from its headers, it
        # ends at once with no face decoded and says nothing.
        viewer.wait_rest("a.skl at rest, b.skl looked at ahead",
                         condition=lambda s: not s.prefetching and s.decoded_ahead == 0 and not s.error)
        expected = {
            "b.skl": "b.skl: face 3 (left) of 1024 × 1024 pixels brings the faces to 21 MiB as textures, more "
                     "than the memory budget of 16 MiB",
            "c.skl": "c.skl: face 0 (behind) cannot be decoded (it is damaged: its header declares 16384 × 16384 "
                     "pixels, which take at least 512 KiB of data, and it holds 637 bytes)",
        }
        for name in ("b.skl", "c.skl"):
            harness.key(window, "Next")  # Page Down
            text = viewer.dismiss_error_box()
            self.assertEqual(text, os.path.join(folder, expected[name]) if text.startswith("/") else expected[name],
                             "the step to %s: expected its sentence" % name)
            # The next step's neighbour (c.skl after b.skl) is looked at ahead and not decoded either.
            viewer.wait_rest("%s refused, a.skl still shown, nothing decoded ahead" % name,
                             condition=lambda s: not s.prefetching and s.decoded_ahead == 0 and not s.error)
        peak = peak_resident_mib(viewer.process.pid)
        # The viewer with a small panorama takes well under this; a 16384-pixel face decoded
        # ahead would take a gigabyte.
        self.assertLess(peak, 400, "expected the viewer's peak resident memory under 400 MiB, got %.0f MiB" % peak)
        harness.key(window, "Escape")
        self.assertEqual(viewer.wait_exit(), 0, viewer.output())


if __name__ == "__main__":
    harness.run_tests()
