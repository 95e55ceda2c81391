"""The first minute with the viewer on a real display: input sent to the viewer while the open
dialog is open is dropped, not replayed after it closed; the viewer keeps painting while an error
box is open; the error box belongs to the viewer's window; the close button works after the focus
went elsewhere; a click in the window's corner opens the whole bar inside it; a panorama that cannot be read at start-up leaves the design caption and shows
the error box with its sentence."""

import os
import re
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Viewer  # noqa: E402
from overlay_test import BAR, Screen, around  # noqa: E402

DESKTOP = (0xC0, 0x30, 0xC0)  # a magenta no frame of the viewer shows
DESIGN_CAPTION_PREFIX = "Skylumen 2.0 - "
# The close button's home, in client pixels from the top-right corner: x from -30 to -2, y 2 to 30.
CLOSE_BUTTON_FROM_TOP_RIGHT = (-16, 16)


def setUpModule():
    harness.set_desktop_color("#%02x%02x%02x" % DESKTOP)


def new_folder():
    return tempfile.mkdtemp(prefix="skylumen-firstminute-")


def write_short_panorama(folder, name):
    """A file that ends inside its size table; its path, and the sentence the viewer gives for
    it when opened by that path."""
    path = os.path.join(folder, name)
    with open(path, "wb") as file:
        file.write(b"too short")
    return path, short_panorama_sentence(path)


def short_panorama_sentence(opened):
    """The sentence names the panorama as it was opened: the start-up file by its name, a
    chosen file by its path."""
    return "%s: the file ends after 9 bytes, inside its size table of 24 bytes" % opened


def transient_for(window):
    """The window named by WM_TRANSIENT_FOR of `window`, or None."""
    text = harness.run(["xprop", "-id", str(window), "WM_TRANSIENT_FOR"], check=False)
    match = re.search(r"window id # (0x[0-9a-f]+)", text)
    return int(match.group(1), 16) if match else None


def desktop_share(window, shot=None, exclude=None):
    """The share of the desktop's colour in the window's client area, leaving out the screen
    rectangle `exclude` (x, y, width, height) when given."""
    shot = shot or harness.screenshot()
    left, top, width, height = harness.window_geometry(window)
    pixels = []
    for y in range(top, top + height, 4):
        for x in range(left, left + width, 4):
            if exclude and exclude[0] <= x < exclude[0] + exclude[2] and exclude[1] <= y < exclude[1] + exclude[3]:
                continue
            if 0 <= x < shot.width and 0 <= y < shot.height:
                pixels.append(shot.pixel(x, y))
    return harness.fraction(pixels, lambda p: harness.close_to(p, DESKTOP, 24))


class DialogPlacementTest(unittest.TestCase):
    def test_the_open_dialog_fits_on_the_screen_of_the_viewer(self):
        # The toolkit's own size of the file chooser (about 1100 x 820) would run off a screen
        # 1024 pixels high; the dialog takes at most three quarters of the screen each way,
        # wholly on it, title bar included.
        with Viewer(working_dir=new_folder()) as viewer:
            window = viewer.main_window()
            viewer.wait_rest("the viewer at rest before the dialog")
            dialog = viewer.open_dialog(window)
            screen_width, screen_height = harness.screen_size()
            title_bar = 40

            def fits():
                left, top, width, height = harness.window_geometry(dialog)
                return (width <= screen_width * 3 // 4 and height <= screen_height * 3 // 4 and left >= 0 and
                        top >= title_bar // 2 and left + width <= screen_width and top + height <= screen_height)
            harness.wait_until(fits, what="the open dialog within three quarters of the %d x %d screen, wholly on it"
                               % (screen_width, screen_height), got=lambda: harness.window_geometry(dialog))
            viewer.cancel_dialog(dialog)


class ModalInputTest(unittest.TestCase):
    """Keys sent to the viewer's window while the open dialog is open."""

    def test_keys_sent_while_the_open_dialog_is_open_are_not_replayed_after_cancel(self):
        with Viewer(working_dir=new_folder()) as viewer:
            window = viewer.main_window()
            viewer.wait_rest("the viewer at rest before the dialog")
            dialog = viewer.open_dialog(window)
            before = viewer.status()
            # Escape would close the viewer and F would make it full screen, if they were
            # queued and handled after the dialog closed.
            harness.focus_and_wait(window)
            harness.key(None, "Escape")
            harness.key(None, "f")
            # The keys went to the viewer, not to the dialog: it is still open.
            status = viewer.status()
            self.assertTrue(status.dialog and dialog in harness.find_windows(harness.OPEN_DIALOG_TITLE),
                            "expected the open dialog still open after the keys sent to the viewer, got status %s" % status)
            viewer.cancel_dialog(dialog)
            # Events are handled in order: once a click sent after the cancel is handled,
            # anything queued before it would have been handled too.
            harness.click(window, 40, 40)
            status = viewer.wait_rest("the click after the cancelled dialog handled",
                                      input_at_least=before.input + 2)
            self.assertTrue(viewer.running(), "expected the viewer running, got its end with %s; output:\n%s"
                            % (viewer.process.returncode, viewer.output()))
            self.assertFalse(status.full_screen, "expected the window not full screen, got status %s" % status)
            self.assertEqual(status.input, before.input + 2,
                             "expected only the click's press and release counted after the dialog, got %d before "
                             "and %d after" % (before.input, status.input))
            harness.key(window, "Escape")
            self.assertEqual(viewer.wait_exit(), 0, viewer.output())

    def test_a_key_pressed_as_soon_as_the_error_box_is_answered_reaches_the_viewer(self):
        # A file the viewer refuses, then a panorama: Return answers the box and Page Down,
        # pressed at once, steps to the panorama.
        folder = new_folder()
        broken, _ = write_short_panorama(folder, "a.skl")
        after = harness.make_panorama(os.path.join(folder, "b.skl"))
        with Viewer(working_dir=folder, arguments_=[broken]) as viewer:
            box = viewer.error_box()
            self.assertEqual(viewer.status().error_text, short_panorama_sentence(broken))
            window = viewer.window(harness.MAIN_WINDOW_TITLE)
            harness.press_in(box, "Return")
            # As soon as the viewer's window is active again, whether or not the viewer has
            # noticed yet that the box went.
            harness.key(window, "Next")
            status = viewer.wait_rest("the step after the answered box", condition=lambda s: s.shown)
            self.assertEqual(status.panorama, after, "expected the step to the next panorama, got status %s" % status)
            self.assertFalse(status.error, "expected no error box, got status %s" % status)


class ErrorBoxTest(unittest.TestCase):
    """A panorama refused by its size table, opened through the dialog over a shown panorama."""

    def setUp(self):
        self.folder = new_folder()
        self.viewer = self.enterContext(Viewer(working_dir=self.folder))
        self.window = self.viewer.main_window()
        self.good = harness.make_panorama(os.path.join(self.folder, "good.skl"), 64)
        self.viewer.open_file(self.window, self.good)
        self.viewer.wait_shown(self.good)
        self.broken, self.sentence = write_short_panorama(self.folder, "broken.skl")
        self.viewer.open_file(self.window, self.broken)
        self.box = self.viewer.error_box()

    def tearDown(self):
        if self.viewer.running():
            self.viewer.dismiss_error_box()
            harness.key(self.window, "Escape")
            self.assertEqual(self.viewer.wait_exit(), 0, self.viewer.output())

    def test_the_error_box_belongs_to_the_viewers_window(self):
        self.assertEqual(self.viewer.status().error_text, self.sentence)
        self.assertEqual(harness.window_title(self.box), "Skylumen 2.0")
        owner = transient_for(self.box)
        self.assertEqual(owner, self.window, "WM_TRANSIENT_FOR of the error box: expected the viewer's window 0x%x, "
                         "got %s" % (self.window, hex(owner) if owner else None))
        # Centred on the viewer's window.
        left, top, width, height = harness.window_geometry(self.window)
        box_left, box_top, box_width, box_height = harness.window_geometry(self.box)
        for axis, viewer_centre, box_centre in (("x", left + width / 2, box_left + box_width / 2),
                                                ("y", top + height / 2, box_top + box_height / 2)):
            self.assertLess(abs(viewer_centre - box_centre), 40, "%s: expected the box centred at %.0f, got %.0f"
                            % (axis, viewer_centre, box_centre))

    def test_the_viewer_paints_at_its_new_size_while_the_error_box_is_open(self):
        before = self.viewer.status()
        new_size = (before.width + 120, before.height + 90)
        harness.resize(self.window, *new_size)
        status = self.viewer.wait_status(lambda s: (s.width, s.height) == new_size and s.frames > before.frames,
                                         "a frame drawn at %dx%d while the error box is open" % new_size)
        self.assertTrue(status.error, "expected the error box still open, got status %s" % status)
        # What the grown part shows is the viewer's frame: without a repaint there it would keep
        # the desktop that was there before.
        geometry = harness.window_geometry(self.window)

        def painted():
            box = harness.window_geometry(self.box)
            return desktop_share(self.window, exclude=box) < 0.005
        harness.wait_until(painted, what="no desktop colour in the grown window outside the box",
                           got=lambda: "%.1f%% at %s" % (100 * desktop_share(self.window, exclude=harness.window_geometry(self.box)), geometry))
        self.assertTrue(self.viewer.status().error, "the error box closed by itself")


class CloseAfterFocusElsewhereTest(unittest.TestCase):
    def test_the_close_button_ends_the_viewer_after_a_click_on_the_desktop(self):
        with Viewer(working_dir=new_folder()) as viewer:
            window = viewer.main_window()
            viewer.wait_rest("the viewer at rest")
            left, top, width, height = harness.window_geometry(window)
            _, screen_height = harness.screen_size()
            # A point of the desktop outside the window (it is centred on the screen).
            self.assertGreater(left, 10, "the window leaves no desktop on its left")
            harness.click(None, left // 2, screen_height // 2)
            if harness.focused_window() == window:
                # The window manager leaves the focus where it was on a desktop click: give it
                # to the desktop itself.
                root = int(re.search(r"Window id: (0x[0-9a-f]+)", harness.run(["xwininfo", "-root"])).group(1), 16)
                harness.run(["xdotool", "windowfocus", str(root)])
            harness.wait_until(lambda: harness.focused_window() != window, what="the focus away from the viewer",
                               got=harness.focused_window)
            dx, dy = CLOSE_BUTTON_FROM_TOP_RIGHT
            harness.run(["xdotool", "mousemove", "--sync", str(left + width + dx), str(top + dy), "click", "1"])
            status = viewer.wait_exit()
            self.assertEqual(status, 0, "exit status: expected 0, got %s; output:\n%s" % (status, viewer.output()))


class BarInTheCornerTest(unittest.TestCase):
    def test_a_click_at_the_top_left_corner_opens_the_bar_with_every_button_inside(self):
        with Viewer(working_dir=new_folder()) as viewer:
            window = viewer.main_window()
            viewer.wait_rest("the bar unfolded at the start")
            _, _, width, height = harness.window_geometry(window)
            # Without a panorama the bar starts open at the centre: a background click folds it.
            before = viewer.input_count()
            harness.click(window, 150, height // 2)
            viewer.wait_rest("the bar folded", input_at_least=before + 2)
            before = viewer.input_count()
            harness.click(window, 5, 5)
            viewer.wait_rest("the click at (5, 5) handled and the bar open", input_at_least=before + 2)
            # The bar opens around the nearest point that keeps it whole: 70 pixels from the left
            # edge (the open button reaches that far) and 100 below the top (the play button).
            screen = Screen(window)
            for name in BAR:
                rect = around(name, 70, height - 100)
                self.assertTrue(0 <= rect[0] and rect[1] <= width and 0 <= rect[2] and rect[3] <= height,
                                "%s: expected its place %s inside the %dx%d window" % (name, rect, width, height))
                share = screen.lit(rect)
                self.assertGreater(share, 0.08, "%s: expected its icon lit at %s, got %.1f%% lit pixels"
                                   % (name, rect, 100 * share))
            harness.key(window, "Escape")
            self.assertEqual(viewer.wait_exit(), 0, viewer.output())


class StartUpTest(unittest.TestCase):
    def test_an_unreadable_first_panorama_keeps_the_design_caption_and_shows_the_error_box(self):
        folder = new_folder()
        write_short_panorama(folder, "first.skl")
        sentence = short_panorama_sentence("first.skl")
        with Viewer(working_dir=folder) as viewer:
            window = viewer.window(harness.MAIN_WINDOW_TITLE)
            box = viewer.error_box()
            title = harness.window_title(window)
            self.assertTrue(title.startswith(DESIGN_CAPTION_PREFIX),
                            "expected the design caption %r... while the box is open, got %r" % (DESIGN_CAPTION_PREFIX, title))
            self.assertEqual(viewer.status().error_text, sentence)
            self.assertEqual(harness.window_title(box), "Skylumen 2.0")
            self.assertEqual(transient_for(box), window, "expected the error box transient for the viewer's window")
            text = viewer.dismiss_error_box()
            self.assertEqual(text, sentence)
            self.assertIn(sentence, viewer.output(), "the sentence on standard error")
            viewer.wait_rest("the viewer at rest after the box")
            title = harness.window_title(window)
            self.assertTrue(title.startswith(DESIGN_CAPTION_PREFIX), "expected the design caption, got %r" % title)
            harness.key(window, "Escape")
            self.assertEqual(viewer.wait_exit(), 0, viewer.output())


if __name__ == "__main__":
    harness.run_tests()
