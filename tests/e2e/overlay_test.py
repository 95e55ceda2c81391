"""The overlay's buttons on a real display: where the bar, the arrow pad and the corner buttons
appear, the bar opening and folding around background clicks, the pad hidden and shown, held
arrows and the play button turning the view, full screen and close from the overlay."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Viewer  # noqa: E402

# name: (horizontal anchor, vertical anchor, home rectangle x0, x1, y0, y1 with y upwards)
HOMES = {
    "open_but": (2, 2, (-70, -30, 30, 70)),
    "play_but": (2, 2, (-20, 20, 60, 100)),
    "mover_but": (2, 2, (30, 70, 30, 70)),
    "fs_but": (1, 1, (-60, -32, -30, -2)),
    "down_but": (2, 0, (-32, 32, 4, 68)),
    "up_but": (2, 0, (-32, 32, 70, 134)),
    "left_but": (2, 0, (-98, -34, 4, 68)),
    "right_but": (2, 0, (34, 98, 4, 68)),
    "zoomin_but": (2, 0, (-70, -38, 74, 106)),
    "zoomout_but": (2, 0, (38, 70, 74, 106)),
    "close_but": (1, 1, (-30, -2, -30, -2)),
}
BAR = ("open_but", "play_but", "mover_but")
PAD = ("down_but", "up_but", "left_but", "right_but", "zoomin_but", "zoomout_but")
CORNERS = ("fs_but", "close_but")


def home_rect(name, width, height):
    """The button's home in overlay pixels (origin bottom-left) of a client area of that size."""
    horizontal, vertical, (x0, x1, y0, y1) = HOMES[name]
    dx = {0: 0, 1: width, 2: width // 2}[horizontal]
    dy = {0: 0, 1: height, 2: height // 2}[vertical]
    return (x0 + dx, x1 + dx, y0 + dy, y1 + dy)


def around(name, x, y):
    """The place of a bar button when the bar opens around overlay point (x, y)."""
    _, _, (x0, x1, y0, y1) = HOMES[name]
    return (x + x0, x + x1, y + y0, y + y1)


def is_lit(pixel):
    return max(pixel) > 60


def is_red(pixel):
    return pixel[0] > 150 and pixel[1] < 90 and pixel[2] < 90


def is_arrow_green(pixel):
    """The green of the arrow icons, brighter than any grass of the demonstration panorama."""
    return pixel[1] > 170 and pixel[0] < 130 and pixel[2] < 130


def is_folder_yellow(pixel):
    return pixel[0] > 190 and pixel[1] > 150 and pixel[2] < 90


class Screen:
    """One screenshot, read in the window's overlay coordinates."""

    def __init__(self, window):
        self.left, self.top, self.width, self.height = harness.window_geometry(window)
        self.shot = harness.screenshot()

    def pixels(self, rect, inset=0):
        x0, x1, y0, y1 = rect
        left, right = x0 + inset, x1 - inset
        top, bottom = self.height - y1 + inset, self.height - y0 - inset
        return self.shot.region(self.left + left, self.top + top, right - left, bottom - top)

    def lit(self, rect):
        """The share of lit pixels inside the rectangle, its 4-pixel border left out (the icon)."""
        return harness.fraction(self.pixels(rect, 4), is_lit)

    def share(self, rect, predicate):
        return harness.fraction(self.pixels(rect, 4), predicate)

    def red(self, rect):
        return self.share(rect, is_red)


class OverlayWithoutPanoramaTest(unittest.TestCase):
    """A viewer started in an empty folder: the bar starts open at the window centre."""

    def setUp(self):
        self.viewer = self.enterContext(Viewer(working_dir=tempfile.mkdtemp(prefix="skylumen-overlay-")))
        self.window = self.viewer.main_window()
        self.viewer.wait_rest("the bar unfolded at the start")

    def client_size(self):
        _, _, width, height = harness.window_geometry(self.window)
        return width, height

    def click_overlay(self, x, y, button=1, rest=True):
        """A click at overlay point (x, y) (origin bottom-left); with `rest`, waits until the
        viewer has handled it and every button has come to its place."""
        _, height = self.client_size()
        before = self.viewer.input_count()
        harness.click(self.window, x, height - 1 - y, button)
        if rest:
            return self.viewer.wait_rest("the click at (%d, %d) handled and the overlay at rest" % (x, y),
                                         input_at_least=before + 2)
        return None

    def centre_of(self, rect):
        x0, x1, y0, y1 = rect
        return (x0 + x1) // 2, (y0 + y1) // 2

    def assertShown(self, screen, name, rect):
        share = screen.lit(rect)
        self.assertGreater(share, 0.08, "%s: expected its icon lit at %s, got %.1f%% lit pixels"
                           % (name, rect, 100 * share))

    def assertGone(self, screen, name, rect):
        share = screen.lit(rect)
        self.assertLess(share, 0.01, "%s: expected nothing drawn at %s, got %.1f%% lit pixels"
                        % (name, rect, 100 * share))

    def test_bar_pad_and_corner_buttons_appear_at_their_homes(self):
        width, height = self.client_size()
        screen = Screen(self.window)
        rects = {name: home_rect(name, width, height) for name in HOMES}
        for name, rect in rects.items():
            self.assertShown(screen, name, rect)
        # Around every button, outside all of them, the frame stays black: the buttons sit exactly there.
        for name, (x0, x1, y0, y1) in rects.items():
            ring = (max(0, x0 - 6), min(width, x1 + 6), max(0, y0 - 6), min(height, y1 + 6))
            outside = [p for p, (x, y) in zip(screen.pixels(ring), self._points(ring))
                       if not any(r[0] - 1 <= x < r[1] + 1 and r[2] - 1 <= y < r[3] + 1 for r in rects.values())]
            self.assertLess(harness.fraction(outside, is_lit), 0.01, "%s: lit pixels outside its rectangle" % name)
        self.assertGreater(screen.red(rects["mover_but"]), 0.02, "the mover button shows the crossed-out icon")

    def _points(self, rect):
        """Overlay points in the order Screen.pixels returns them."""
        x0, x1, y0, y1 = rect
        _, height = self.client_size()
        return [(x, height - 1 - row) for row in range(height - y1, height - y0) for x in range(x0, x1)]

    def test_background_clicks_fold_the_bar_and_open_it_around_the_pointer(self):
        width, height = self.client_size()
        self.click_overlay(150, 150)  # the bar is open: it folds into the pointer
        screen = Screen(self.window)
        for name in BAR:
            self.assertGone(screen, name, home_rect(name, width, height))
        for name in PAD + CORNERS:
            self.assertShown(screen, name, home_rect(name, width, height))

        self.click_overlay(200, 300)
        screen = Screen(self.window)
        for name in BAR:
            self.assertShown(screen, name, around(name, 200, 300))
            self.assertGone(screen, name, home_rect(name, width, height))

        self.click_overlay(620, 260, button=3)  # a right click anywhere also counts
        screen = Screen(self.window)
        for name in BAR:
            self.assertGone(screen, name, around(name, 200, 300))

    def test_close_button_ends_the_program_with_status_zero(self):
        width, height = self.client_size()
        self.click_overlay(*self.centre_of(home_rect("close_but", width, height)), rest=False)
        status = self.viewer.wait_exit()
        self.assertEqual(status, 0, "exit status: expected 0, got %s; output:\n%s" % (status, self.viewer.output()))

    def test_mover_button_hides_and_shows_the_pad(self):
        width, height = self.client_size()
        mover = home_rect("mover_but", width, height)
        self.click_overlay(*self.centre_of(mover))
        screen = Screen(self.window)
        for name in ("down_but", "up_but", "left_but", "right_but"):
            self.assertGone(screen, name, home_rect(name, width, height))
        self.assertShown(screen, "mover_but", mover)
        self.assertLess(screen.red(mover), 0.005, "the mover now shows the plain four-way arrow")
        # The zoom buttons have joined the bar, below its centre point.
        cx, cy = width // 2, height // 2
        self.assertShown(screen, "zoomin_but", (cx - 50, cx - 10, cy - 50, cy - 10))
        self.assertShown(screen, "zoomout_but", (cx + 10, cx + 50, cy - 50, cy - 10))

        self.click_overlay(*self.centre_of(mover))
        screen = Screen(self.window)
        for name in PAD:
            self.assertShown(screen, name, home_rect(name, width, height))
        self.assertGone(screen, "zoomin_but", (cx - 50, cx - 10, cy - 50, cy - 10))
        self.assertGreater(screen.red(mover), 0.02, "the mover shows the crossed-out icon again")

    def test_full_screen_button_toggles_full_screen(self):
        width, height = self.client_size()
        screen_width, screen_height = harness.screen_size()
        self.click_overlay(*self.centre_of(home_rect("fs_but", width, height)), rest=False)
        harness.wait_until(lambda: harness.window_geometry(self.window) == (0, 0, screen_width, screen_height),
                           what="full screen", got=lambda: harness.window_geometry(self.window))
        self.viewer.wait_rest("the overlay at rest in full screen",
                              condition=lambda s: s.full_screen and (s.width, s.height) == (screen_width, screen_height))
        screen = Screen(self.window)
        # The corner buttons follow the window's new corner.
        for name in CORNERS + PAD:
            self.assertShown(screen, name, home_rect(name, screen_width, screen_height))
        before = self.viewer.input_count()
        self.click_overlay(*self.centre_of(home_rect("fs_but", screen_width, screen_height)), rest=False)
        # The window's size with what the viewer says of the click and its state: a click not
        # taken and a window not given back its size fail differently.
        def size_and_state():
            status = self.viewer.status()
            if status is None:
                return "size %s, no status from the viewer" % (self.client_size(),)
            return "size %s, viewer: input %d (%d before the click), full_screen %s, width %s, height %s" % (
                self.client_size(), status.input, before, status.full_screen, status.width, status.height)
        harness.wait_until(lambda: self.client_size() == (width, height), what="the window size back %s" % ((width, height),),
                           got=size_and_state)
        self.viewer.wait_rest("the overlay at rest after full screen",
                              condition=lambda s: not s.full_screen and (s.width, s.height) == (width, height))
        screen = Screen(self.window)
        self.assertShown(screen, "fs_but", home_rect("fs_but", width, height))


def view_difference(window, first, second):
    """Mean absolute difference of two screenshots over the window's upper right quarter (with
    the demonstration panorama's sun), away from every button."""
    left, top, width, height = harness.window_geometry(window)
    area = (left + width // 2 + 40, top + 40, width // 2 - 110, height // 2 - 80)
    a = first.region(*area, step=3)
    b = second.region(*area, step=3)
    return sum(abs(x - y) for p, q in zip(a, b) for x, y in zip(p, q)) / (3 * max(1, len(a)))


class OverlayWithPanoramaTest(unittest.TestCase):
    """A viewer that opens a demonstration panorama at start: the bar starts folded."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="skylumen-overlay-pano-")
        harness.make_panorama(os.path.join(cls.folder, "x.skl"), 256)

    def setUp(self):
        self.viewer = self.enterContext(Viewer(working_dir=self.folder))
        self.window = self.viewer.main_window()
        self.viewer.wait_shown("x.skl")  # the first panorama fades in from black

    def client_size(self):
        _, _, width, height = harness.window_geometry(self.window)
        return width, height

    def to_window(self, x, y):
        _, height = self.client_size()
        return x, height - 1 - y

    def assertStill(self, context, input_at_least=0):
        """At rest, and two screenshots with nothing drawn between them show the same view."""
        self.viewer.wait_rest(context, input_at_least=input_at_least)
        self.viewer.still(self.window, context)

    def assertTurning(self, context, least=2.0):
        """The view keeps changing: after the next frames drawn, it differs from now by more
        than `least` (mean over the sky area)."""
        first = harness.screenshot()
        frames = self.viewer.status().frames
        changes = [0.0]

        def moved():
            status = self.viewer.status()
            if status.frames < frames + 2:
                return False
            changes.append(view_difference(self.window, first, harness.screenshot()))
            return changes[-1] > least
        harness.wait_until(moved, what="%s: the view to move by a mean change above %.1f" % (context, least),
                           got=lambda: "a mean change of %.2f, status %s" % (changes[-1], self.viewer.status()))

    def test_only_the_pad_and_the_corners_appear(self):
        width, height = self.client_size()
        screen = Screen(self.window)
        for name in ("down_but", "up_but", "left_but", "right_but"):
            share = screen.share(home_rect(name, width, height), is_arrow_green)
            self.assertGreater(share, 0.1, "%s: expected the green arrow, got %.1f%%" % (name, 100 * share))
        share = screen.red(home_rect("close_but", width, height))
        self.assertGreater(share, 0.05, "close_but: expected the red cross, got %.1f%%" % (100 * share))
        # The bar's places show the panorama, not the bar's icons.
        share = screen.red(home_rect("mover_but", width, height))
        self.assertLess(share, 0.005, "mover_but: expected no red sign, got %.1f%%" % (100 * share))
        share = screen.share(home_rect("open_but", width, height), is_folder_yellow)
        self.assertLess(share, 0.005, "open_but: expected no yellow folder, got %.1f%%" % (100 * share))

    def test_held_arrow_turns_the_view_until_released(self):
        width, height = self.client_size()
        self.assertStill("before the press")
        x0, x1, y0, y1 = home_rect("right_but", width, height)
        before = self.viewer.input_count()
        harness.mouse_down(self.window, *self.to_window((x0 + x1) // 2, (y0 + y1) // 2))
        try:
            held = self.viewer.wait_status(lambda s: s.input >= before + 1 and not s.at_rest, "the held arrow seen")
            self.assertTurning("while the right arrow is held")
            self.assertFalse(self.viewer.status().at_rest, "expected no rest while the arrow is held, got %s" % held)
        finally:
            harness.run(["xdotool", "mouseup", "1"])
        # The smoothed direction comes to rest after the release.
        self.assertStill("after the release", input_at_least=before + 2)

    def test_play_starts_a_slow_turn_and_stop_ends_it(self):
        self.assertStill("before play")
        before = self.viewer.input_count()
        harness.click(self.window, *self.to_window(200, 300))  # opens the bar around (200, 300)
        self.viewer.wait_rest("the bar opened around (200, 300)", input_at_least=before + 2)
        x0, x1, y0, y1 = around("play_but", 200, 300)
        play = self.to_window((x0 + x1) // 2, (y0 + y1) // 2)
        harness.click(self.window, *play)
        self.viewer.wait_status(lambda s: s.input >= before + 4 and s.playing, "the automatic rotation playing")
        self.assertTurning("after play", least=1.0)
        harness.click(self.window, *play)  # the stop button has taken the play button's place
        self.viewer.wait_status(lambda s: s.input >= before + 6 and not s.playing, "the automatic rotation stopped")
        self.assertStill("after stop", input_at_least=before + 6)


if __name__ == "__main__":
    harness.run_tests()
