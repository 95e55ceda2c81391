"""The main window on a real display: caption, size, drawing, full screen, closing, resizing,
start-up failures and the open command, driven with real input."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Viewer  # noqa: E402

DESKTOP = (0x30, 0x60, 0xA0)
DESIGN_CAPTION_PREFIX = "Skylumen 2.0 - "
BLACK = (0, 0, 0)
PANEL_GREY = (128, 128, 128)


def setUpModule():
    harness.set_desktop_color("#%02x%02x%02x" % DESKTOP)


def empty_dir():
    return tempfile.mkdtemp(prefix="skylumen-window-")


def full_screen_geometry():
    width, height = harness.screen_size()
    return (0, 0, width, height)


class WindowTest(unittest.TestCase):
    """A viewer started in a folder without a panorama."""

    def setUp(self):
        self.viewer = Viewer(working_dir=empty_dir()).start()
        self.addCleanup(self.viewer.kill)
        self.window = self.viewer.main_window()

    def assertExitsWithZero(self):
        status = self.viewer.wait_exit()
        self.assertEqual(status, 0, "exit status: expected 0, got %s; output:\n%s" % (status, self.viewer.output()))

    def assertDrawn(self, context):
        """The client area shows the frame: mostly the black clear colour, none of the desktop."""
        pixels = harness.window_pixels(self.window)
        desktop = harness.fraction(pixels, lambda p: harness.close_to(p, DESKTOP))
        black = harness.fraction(pixels, lambda p: harness.close_to(p, BLACK, 8))
        grey = harness.fraction(pixels, lambda p: harness.close_to(p, PANEL_GREY, 4))
        self.assertLess(desktop, 0.01, "%s: expected no desktop colour in the window, got %.1f%%" % (context, 100 * desktop))
        self.assertLess(grey, 0.5, "%s: expected a drawn frame, got %.0f%% of the panel's grey" % (context, 100 * grey))
        self.assertGreater(black, 0.6, "%s: expected mostly the black clear colour, got %.0f%%" % (context, 100 * black))

    def test_opens_with_design_caption_centred_at_client_size(self):
        title = harness.window_title(self.window)
        self.assertTrue(title.startswith(DESIGN_CAPTION_PREFIX) and len(title) > len(DESIGN_CAPTION_PREFIX),
                        "expected the design caption %r + address, got %r" % (DESIGN_CAPTION_PREFIX, title))
        left, top, width, height = harness.window_geometry(self.window)
        self.assertEqual((width, height), (829, 593), "client size")
        screen_width, screen_height = harness.screen_size()
        # Centred on the screen; the frame's title bar shifts the client area down a little.
        self.assertLess(abs(left + width / 2 - screen_width / 2), 20, "horizontal centre, left edge at %d" % left)
        self.assertLess(abs(top + height / 2 - screen_height / 2), 40, "vertical centre, top edge at %d" % top)
        # A visual without alpha: the frame's alpha 0 cannot let a compositor show the desktop through.
        self.assertEqual(harness.window_depth(self.window), 24, "window visual depth")

    def test_draws_the_black_clear_colour_and_the_control_bar(self):
        self.viewer.wait_rest("the control bar unfolded")
        self.assertDrawn("after start")
        pixels = harness.window_pixels(self.window)
        lit = harness.fraction(pixels, lambda p: max(p) > 40)
        self.assertGreater(lit, 0.005, "expected the control bar's buttons to be drawn, got %.2f%% lit pixels" % (100 * lit))

    def test_f_enters_and_leaves_full_screen(self):
        harness.key(self.window, "f")
        expected = full_screen_geometry()
        harness.wait_until(lambda: harness.window_geometry(self.window) == expected,
                           what="the window to cover the screen %s" % (expected,),
                           got=lambda: harness.window_geometry(self.window))
        self.viewer.wait_rest("drawing at full-screen size",
                              condition=lambda s: s.full_screen and (s.width, s.height) == expected[2:])
        shot = harness.screenshot()
        everything = shot.region(0, 0, shot.width, shot.height, 8)
        desktop = harness.fraction(everything, lambda p: harness.close_to(p, DESKTOP))
        self.assertLess(desktop, 0.001, "full screen: expected no desktop visible, got %.2f%%" % (100 * desktop))
        # The corner buttons follow the new size: the close button's red is at the top right.
        corner = shot.region(shot.width - 60, 0, 60, 60, 1)
        red = harness.fraction(corner, lambda p: p[0] > 150 and p[1] < 100 and p[2] < 100)
        self.assertGreater(red, 0.01, "expected the close button drawn at the screen's top-right corner")

        harness.key(self.window, "f")
        harness.wait_until(lambda: harness.window_geometry(self.window)[2:] == (829, 593),
                           what="the window to return to 829 x 593", got=lambda: harness.window_geometry(self.window))
        self.viewer.wait_rest("drawing at 829 x 593 again",
                              condition=lambda s: not s.full_screen and (s.width, s.height) == (829, 593))
        self.assertDrawn("after leaving full screen")
        shot = harness.screenshot()
        corners = shot.region(0, 0, 40, 40, 4)
        self.assertGreater(harness.fraction(corners, lambda p: harness.close_to(p, DESKTOP)), 0.9,
                           "after leaving full screen the desktop shows again around the window")
        harness.key(self.window, "Escape")
        self.assertExitsWithZero()

    def test_escape_closes(self):
        harness.key(self.window, "Escape")
        self.assertExitsWithZero()

    def test_escape_closes_after_clicks_into_the_window(self):
        before = self.viewer.input_count()
        harness.click(self.window, 400, 300)
        harness.click(self.window, 200, 150, button=3)
        self.viewer.wait_rest("both clicks handled", input_at_least=before + 4)
        harness.key(self.window, "Escape")
        self.assertExitsWithZero()

    def test_released_escape_closes_not_the_press(self):
        harness.key_down(self.window, "Escape")
        # Events are handled in order: once a click after the press is handled, so is the press.
        before = self.viewer.input_count()
        harness.click(self.window, 400, 300)
        self.viewer.wait_rest("the click after the press of Escape handled", input_at_least=before + 2)
        self.assertTrue(self.viewer.running(), "the window closed on the press of Escape, before its release")
        harness.key_up(None, "Escape")
        self.assertExitsWithZero()

    def test_survives_a_burst_of_resizes(self):
        for step in range(40):
            harness.resize(self.window, 300 + (step * 37) % 600, 200 + (step * 53) % 500)
        harness.resize(self.window, 700, 500)
        harness.wait_until(lambda: harness.window_geometry(self.window)[2:] == (700, 500), what="the last size 700 x 500",
                           got=lambda: harness.window_geometry(self.window))
        self.viewer.wait_rest("drawing at the last size", condition=lambda s: (s.width, s.height) == (700, 500))
        self.assertTrue(self.viewer.running(), "the viewer died during resizes; output:\n%s" % self.viewer.output())
        self.assertDrawn("after the resizes")
        harness.key(self.window, "Escape")
        self.assertExitsWithZero()


class StartFailureTest(unittest.TestCase):
    """Start-up without OpenGL, and with a panorama that cannot be loaded."""

    def test_without_an_opengl_library_an_error_box_then_a_non_zero_exit(self):
        with Viewer(working_dir=empty_dir(), environment={"SDL_OPENGL_LIBRARY": "/nonexistent/libGL.so.1"}) as viewer:
            viewer.dismiss_error_box()
            status = viewer.wait_exit()
            self.assertNotEqual(status, 0, "exit status after the failure")
            self.assertIn("OpenGL", viewer.output(), "the error text names OpenGL")

    def test_without_an_opengl_context_an_error_box_then_a_non_zero_exit(self):
        # Mesa without its drivers offers no context for the window.
        with Viewer(working_dir=empty_dir(), environment={"LIBGL_DRIVERS_PATH": "/nonexistent"}) as viewer:
            viewer.dismiss_error_box()
            status = viewer.wait_exit()
            self.assertNotEqual(status, 0, "exit status after the failure")
            self.assertIn("Cannot create an OpenGL context", viewer.output())

    def test_a_panorama_that_fails_to_load_leaves_a_working_window(self):
        folder = empty_dir()
        # A valid size table over six faces that are not JPEG images: the decoder raises.
        harness.write_panorama(os.path.join(folder, "broken.skl"), [b"\0" * 16] * 6)
        with Viewer(working_dir=folder) as viewer:
            window = viewer.window(harness.MAIN_WINDOW_TITLE)
            text = viewer.dismiss_error_box()
            self.assertIn("JPEG", text, "the error box says what failed")
            self.assertIn("JPEG", viewer.output(), "the error text says what failed")
            viewer.wait_rest("the window drawn after the error box")
            # The start sequence went on: the control bar is open (its buttons are drawn) and
            # the caption keeps its design text.
            self.assertTrue(harness.window_title(window).startswith(DESIGN_CAPTION_PREFIX))
            pixels = harness.window_pixels(window)
            lit = harness.fraction(pixels, lambda p: max(p) > 40)
            self.assertGreater(lit, 0.005, "expected the control bar drawn, got %.2f%% lit pixels" % (100 * lit))
            # Coming back to the window activates it again; the start sequence must not rerun
            # (it would load the broken file and show the error again).
            harness.focus_and_wait(window)
            # Events are handled in order: once a click after the activation is handled, so is the activation.
            before = viewer.input_count()
            harness.click(window, 30, 30)
            status = viewer.wait_rest("the click after the activation handled", input_at_least=before + 2)
            self.assertFalse(status.error, "a second error box after reactivation: %s" % status.error_text)
            self.assertEqual(harness.find_windows(harness.ERROR_BOX_TITLE), [], "a second error box after reactivation")
            errors = viewer.output().count("Skylumen 2.0: ")
            self.assertEqual(errors, 1, "error reports: expected 1 (the start-up load runs once), got %d" % errors)
            harness.key(window, "Escape")
            self.assertEqual(viewer.wait_exit(), 0)


class OpenCommandTest(unittest.TestCase):
    """Ctrl+F1 and the file dialog."""

    def setUp(self):
        self.folder = empty_dir()
        self.viewer = Viewer(working_dir=self.folder).start()
        self.addCleanup(self.viewer.kill)
        self.window = self.viewer.main_window()

    def assertCornerButtonDrawnAtScreenCorner(self):
        width, height = harness.screen_size()
        self.viewer.wait_rest("drawing at full-screen size",
                              condition=lambda s: s.full_screen and (s.width, s.height) == (width, height))
        shot = harness.screenshot()
        corner = shot.region(shot.width - 60, 0, 60, 60, 1)
        red = harness.fraction(corner, lambda p: p[0] > 150 and p[1] < 100 and p[2] < 100)
        self.assertGreater(red, 0.01, "expected frames drawn at full-screen size (close button at the corner)")

    def test_opening_a_panorama_sets_the_caption_to_its_path(self):
        path = harness.make_panorama(os.path.join(self.folder, "chosen.skl"), 64)
        # The one path typed key by key into the dialog, as a user would.
        self.viewer.open_file(self.window, path, typed=True)
        harness.wait_until(lambda: harness.window_title(self.window) == "Skylumen 2.0 [%s]" % path,
                           what="the caption with the chosen path", got=lambda: harness.window_title(self.window))
        self.viewer.wait_shown(path)
        pixels = harness.window_pixels(self.window)
        black = harness.fraction(pixels, lambda p: harness.close_to(p, BLACK, 8))
        self.assertLess(black, 0.5, "expected the panorama drawn, got %.0f%% black" % (100 * black))
        harness.key(self.window, "Escape")
        self.assertEqual(self.viewer.wait_exit(), 0)

    def test_a_file_that_cannot_be_read_is_reported_by_path_and_the_caption_kept(self):
        path = os.path.join(self.folder, "short.skl")
        with open(path, "wb") as file:
            file.write(b"too short")
        self.viewer.open_file(self.window, path)
        text = self.viewer.dismiss_error_box()
        # The sentence names the file by its path, as the user chose it.
        expected = path + ": the file ends after 9 bytes, inside its size table of 24 bytes"
        self.assertEqual(text, expected, "the error box: expected %r, got %r" % (expected, text))
        self.assertIn(expected, self.viewer.output(), "the error on standard error")
        self.assertTrue(harness.window_title(self.window).startswith(DESIGN_CAPTION_PREFIX), "caption kept")
        harness.key(self.window, "Escape")
        self.assertEqual(self.viewer.wait_exit(), 0)

    def test_a_load_that_raises_in_full_screen_restores_full_screen_and_drawing(self):
        path = harness.write_panorama(os.path.join(self.folder, "broken.skl"), [b"\0" * 16] * 6)
        harness.key(self.window, "f")
        expected = full_screen_geometry()
        harness.wait_until(lambda: harness.window_geometry(self.window) == expected, what="full screen",
                           got=lambda: harness.window_geometry(self.window))
        self.viewer.open_file(self.window, path)
        self.viewer.dismiss_error_box()
        self.assertIn("JPEG", self.viewer.output())
        harness.wait_until(lambda: harness.window_geometry(self.window) == expected, what="full screen again after the failed load",
                           got=lambda: harness.window_geometry(self.window))
        # The refresh timer runs again: frames keep coming at the full-screen size.
        self.assertCornerButtonDrawnAtScreenCorner()
        harness.key(self.window, "Escape")
        self.assertEqual(self.viewer.wait_exit(), 0)

    def test_cancelling_in_full_screen_leaves_full_screen(self):
        harness.key(self.window, "f")
        expected = full_screen_geometry()
        harness.wait_until(lambda: harness.window_geometry(self.window) == expected, what="full screen",
                           got=lambda: harness.window_geometry(self.window))
        self.viewer.cancel_open(self.window)
        harness.wait_until(lambda: harness.window_geometry(self.window) == expected, what="full screen after cancelling",
                           got=lambda: harness.window_geometry(self.window))
        self.assertCornerButtonDrawnAtScreenCorner()
        harness.key(self.window, "Escape")
        self.assertEqual(self.viewer.wait_exit(), 0)


class LargeScaleTest(unittest.TestCase):
    def test_a_scale_too_large_for_the_screen_keeps_the_window_whole_on_it(self):
        # Twice 829 x 593 does not fit on the 1280 x 1024 test screen: the first size shrinks to
        # nine tenths of the screen's width, in the design's proportions.
        with Viewer(working_dir=tempfile.mkdtemp(prefix="skylumen-window-"),
                    environment={"SKYLUMEN_SCALE": "2"}) as viewer:
            window = viewer.main_window()
            left, top, width, height = harness.window_geometry(window)
            screen_width, screen_height = harness.screen_size()
            self.assertLessEqual(width, 0.9 * screen_width + 1, "width %d on a %d-pixel screen" % (width, screen_width))
            self.assertLessEqual(height, 0.9 * screen_height + 1, "height %d on a %d-pixel screen" % (height, screen_height))
            self.assertGreater(width, 829, "expected larger than at scale 1, got %d" % width)
            self.assertAlmostEqual(width / height, 829 / 593, delta=0.01, msg="proportions of %dx%d" % (width, height))
            self.assertTrue(left >= 0 and top >= 0 and left + width <= screen_width and top + height <= screen_height,
                            "expected the window whole on the screen, got %s" % ((left, top, width, height),))


if __name__ == "__main__":
    harness.run_tests()
