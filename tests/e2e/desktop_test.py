"""The viewer as a desktop program: a path on the command line (file, folder, missing, hostile),
--help / --version / unknown options, a file or folder dropped on the window (a real XDND drop
from tests/e2e/xdnd_drop.py), Page Down / Page Up / Space / Backspace through a folder with
wrap-around, the held arrow and zoom keys and Home, and a caption that X tools can read."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Viewer  # noqa: E402

CORPUS = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "corpus", "hostile")


def folder_of(*names):
    folder = tempfile.mkdtemp(prefix="skylumen-desktop-")
    for name in names:
        harness.make_panorama(os.path.join(folder, name))
    return folder


def caption(window):
    return harness.window_title(window)


class CommandLineTest(unittest.TestCase):
    def run_viewer(self, *arguments):
        return subprocess.run([harness.arguments().skylumen] + list(arguments), capture_output=True, text=True,
                              timeout=harness.DEFAULT_TIMEOUT)

    def test_help_version_and_unknown_option(self):
        cases = [  # arguments, exit status, text expected on stdout, on stderr
            (["--help"], 0, "[PATH]", ""),
            (["--version"], 0, "skylumen 2.0", ""),
            (["--frobnicate"], 2, "", 'unknown option "--frobnicate"'),
            (["a.skl", "b.skl"], 2, "", "more than one path"),
        ]
        for arguments, status, out, err in cases:
            result = self.run_viewer(*arguments)
            self.assertEqual(result.returncode, status, "%s: expected exit %d, got %d (%s)"
                             % (arguments, status, result.returncode, result.stderr))
            self.assertIn(out, result.stdout, "%s: standard output" % arguments)
            self.assertIn(err, result.stderr, "%s: standard error" % arguments)
            if status == 2:
                self.assertIn("Usage:", result.stderr, "%s: expected the usage on standard error" % arguments)
                self.assertEqual(result.stdout, "", "%s: expected nothing on standard output" % arguments)

    def test_a_path_argument_opens_or_reports(self):
        elsewhere = folder_of("zzz.skl")  # the working directory's own panorama must not be opened
        chosen = folder_of("pano10.skl", "pano2.skl", "pano6_trunc.skl")
        missing = os.path.join(chosen, "missing.skl")
        hostile = os.path.join(CORPUS, "face_is_text.skl")
        cases = [  # argument, panorama expected (None: an error box naming the argument)
            (os.path.join(chosen, "pano10.skl"), os.path.join(chosen, "pano10.skl")),
            # A folder opens its first panorama in the order the steps go (natural order).
            (chosen, os.path.join(chosen, "pano2.skl")),
            (missing, None),
            (hostile, None),
        ]
        for argument, expected in cases:
            with self.subTest(argument=argument), Viewer(working_dir=elsewhere, arguments_=[argument]) as viewer:
                if expected:
                    window = viewer.main_window()
                    viewer.wait_shown(expected)
                    self.assertEqual(caption(window), "Skylumen 2.0 [%s]" % expected)
                else:
                    # The start sequence reports the failure before the first frame.
                    text = viewer.dismiss_error_box()
                    self.assertIn(argument, text, "expected the error to name the path, got %r" % text)
                    window = viewer.main_window()
                    status = viewer.wait_rest("the window working after the error")
                    self.assertFalse(status.shown, "expected no panorama, got %s" % status)
                    self.assertTrue(harness.find_windows(harness.MAIN_WINDOW_TITLE), "expected the main window")
                harness.key(window, "Escape")
                self.assertEqual(viewer.wait_exit(), 0)


class DesktopTest(unittest.TestCase):
    def setUp(self):
        self.folder = folder_of("pano1.skl", "Pano10.skl", "pano2.skl")
        self.viewer = self.enterContext(Viewer(working_dir=self.folder))
        self.window = self.viewer.main_window()
        self.viewer.wait_shown("pano1.skl")

    def press(self, name, expected):
        before = self.viewer.input_count()
        harness.key(self.window, name)
        self.viewer.wait_rest("%s handled" % name, input_at_least=before + 1,
                              condition=lambda s: s.panorama == expected and s.shown)
        self.assertEqual(caption(self.window), "Skylumen 2.0 [%s]" % expected, "after %s" % name)

    def test_next_and_previous_wrap_around_in_natural_order(self):
        for name, expected in [("Next", "pano2.skl"), ("space", "Pano10.skl"), ("Next", "pano1.skl"),
                               ("Prior", "Pano10.skl"), ("BackSpace", "pano2.skl"), ("Prior", "pano1.skl")]:
            self.press(name, expected)

    def test_the_panorama_a_step_opens_is_decoded_ahead_in_the_step_direction(self):
        def step(name, expected, prefetched):
            if prefetched:
                self.viewer.wait_status(lambda s: s.shown and s.decoded_ahead == 6, "the panorama after this one decoded ahead")
            self.press(name, expected)
            got = self.viewer.status().prefetched
            self.assertEqual(got, prefetched, "after %s to %s: expected %d faces decoded ahead, got %d"
                             % (name, expected, prefetched, got))
        # From pano1, the next one was decoded while pano1 was shown; a step back goes the other
        # way, which only the next step back finds decoded.
        step("Next", "pano2.skl", 6)
        step("Prior", "pano1.skl", 0)
        step("Prior", "Pano10.skl", 6)
        # A file changed after it was decoded ahead (pano2, the one before Pano10) is read again.
        self.viewer.wait_status(lambda s: s.decoded_ahead == 6, "pano2 decoded ahead")
        harness.make_panorama(os.path.join(self.folder, "pano2.skl"), size=32)
        step("Prior", "pano2.skl", 0)

    def test_a_failing_file_is_reported_and_passed(self):
        shutil.copy(os.path.join(CORPUS, "face_is_text.skl"), os.path.join(self.folder, "pano1b.skl"))
        harness.key(self.window, "Next")
        text = self.viewer.dismiss_error_box()
        self.assertIn("pano1b.skl", text)
        self.press("Next", "pano2.skl")

    def test_drop_opens_a_file_and_a_folder(self):
        other = folder_of("b.skl", "a.skl")
        harness.drop(self.window, os.path.join(other, "b.skl"))
        self.viewer.wait_shown(os.path.join(other, "b.skl"))
        harness.drop(self.window, other)
        self.viewer.wait_shown(os.path.join(other, "a.skl"))
        self.press("Next", os.path.join(other, "b.skl"))

    def home(self):
        before = self.viewer.input_count()
        harness.key(self.window, "Home")
        self.viewer.wait_rest("back at the start view", input_at_least=before + 1)

    def test_held_keys_turn_and_zoom_and_home_returns(self):
        start = self.viewer.still(self.window, "the start view")
        left, top, width, height = harness.window_geometry(self.window)
        region = lambda shot: shot.region(left, top + height // 4, width, height // 2, 4)
        for name in ["Left", "Right", "Up", "Down", "plus", "minus", "KP_Add", "KP_Subtract"]:
            with self.subTest(key=name):
                self.home()
                frames, before = self.viewer.status().frames, self.viewer.input_count()
                harness.key_down(self.window, name)
                self.viewer.wait_status(lambda s: not s.at_rest and s.frames > frames + 2,
                                        "frames drawn while %s is held" % name)
                held = self.viewer.wait_status(lambda s: s.frames > frames + 5, "more frames while %s is held" % name)
                self.assertFalse(held.at_rest, "expected not at rest while %s is held, got %s" % (name, held))
                harness.key_up(self.window, name)
                self.viewer.wait_rest("%s released" % name, input_at_least=before + 1)
                moved = self.viewer.still(self.window, "after %s" % name)
                self.assertNotEqual(region(moved), region(start), "expected %s to change the view" % name)
        self.home()
        back = self.viewer.still(self.window, "after Home")
        self.assertGreater(harness.fraction(list(zip(region(back), region(start))),
                                            lambda p: harness.close_to(p[0], p[1], 8)), 0.98,
                           "expected Home to show the start view again")
        self.assertTrue(self.viewer.running())


class TitleTest(unittest.TestCase):
    def test_x_tools_read_a_caption_beyond_ascii(self):
        folder = folder_of("Ärger Öl.skl")
        with Viewer(working_dir=folder) as viewer:
            window = viewer.main_window()
            viewer.wait_shown("Ärger Öl.skl")
            expected = "Skylumen 2.0 [Ärger Öl.skl]"
            found = harness.run(["xdotool", "search", "--name", "Ärger Öl"]).split()
            self.assertIn(str(window), found, "expected xdotool search --name to find window %d" % window)
            self.assertIn(str(window), harness.run(["xdotool", "search", "--name", "Skylumen"]).split())
            listed = harness.run(["wmctrl", "-l"])
            self.assertIn(expected, listed, "expected wmctrl -l to list the caption, got %r" % listed)
            properties = harness.run(["xprop", "-id", str(window), "WM_NAME", "_NET_WM_NAME"])
            self.assertRegex(properties, r"WM_NAME\((STRING|COMPOUND_TEXT|UTF8_STRING)\) = \"Skylumen 2.0 \[")
            self.assertNotIn("WM_NAME(UTF-8)", properties)
            self.assertIn('_NET_WM_NAME(UTF8_STRING) = "%s"' % expected, properties)


if __name__ == "__main__":
    harness.run_tests()
