"""The viewer on the desktop: the scale read from the display (the X resource Xft.dpi, or the
SKYLUMEN_SCALE override) doubles the window's first size, the corner buttons and the hint
text, checked on screenshots against the same viewer at scale 1; the overlay's tooltips appear
after the pointer rests on a button; the window carries no position of its own, so a second
viewer opens elsewhere; and the error box is a dialog of the viewer without minimise and
maximise. Runs on a 2560 x 1600 screen (tests/CMakeLists.txt), where the doubled window fits."""

import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Viewer  # noqa: E402

DESIGN_SIZE = (829, 593)
# The cross of the close button is red; the hint and the tooltip's text are white.
def is_red(p):
    return p[0] > 150 and p[1] < 100 and p[2] < 100


def is_white(p):
    return min(p) > 200


def bounds(shot, left, top, width, height, predicate):
    """(x0, y0, x1, y1) of the pixels of the rectangle that satisfy `predicate`, or None."""
    xs, ys = [], []
    for y in range(max(0, top), min(shot.height, top + height)):
        for x in range(max(0, left), min(shot.width, left + width)):
            if predicate(shot.pixel(x, y)):
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1) if xs else None


def set_resources(text):
    subprocess.run(["xrdb", "-merge"], input=text, text=True, check=True, timeout=harness.DEFAULT_TIMEOUT)


def remove_resources():
    subprocess.run(["xrdb", "-remove"], check=True, timeout=harness.DEFAULT_TIMEOUT)


def new_folder():
    return tempfile.mkdtemp(prefix="skylumen-hidpi-")


class ScaleTest(unittest.TestCase):
    def measure(self, environment):
        """Opens the viewer (no panorama: the bar open, the hint shown), and gives its client size,
        the status's scale, the close button's red cross box and the hint's white box."""
        with Viewer(working_dir=new_folder(), environment=environment) as viewer:
            window = viewer.main_window()
            viewer.wait_rest("the bar unfolded")
            left, top, width, height = harness.window_geometry(window)
            shot = harness.screenshot()
            scale = float(viewer.status().scale)
            corner = max(1, round(scale)) * 40
            cross = bounds(shot, left + width - corner, top, corner, corner, is_red)
            # The hint lies below the middle, under the bar's lowest buttons and above the pad.
            band_top = top + height // 2 + int(55 * scale)
            hint = bounds(shot, left, band_top, width, int(60 * scale), is_white)
            harness.key(window, "Escape")
            viewer.wait_exit()
            return (width, height), scale, cross, hint

    def test_xft_dpi_192_doubles_the_window_the_buttons_and_the_hint(self):
        self.addCleanup(remove_resources)
        set_resources("Xft.dpi: 192\n")
        size, scale, cross, hint = self.measure({})
        self.assertEqual(scale, 2.0, "the scale read from Xft.dpi: 192")
        self.assertEqual(size, (2 * DESIGN_SIZE[0], 2 * DESIGN_SIZE[1]), "the window's first size at scale 2")
        # The override wins over the resource: the same display at scale 1.
        base_size, base_scale, base_cross, base_hint = self.measure({"SKYLUMEN_SCALE": "1"})
        self.assertEqual((base_size, base_scale), (DESIGN_SIZE, 1.0), "SKYLUMEN_SCALE=1 on the same display")
        self.assertIsNotNone(cross, "the close button's cross at scale 2")
        self.assertIsNotNone(base_cross, "the close button's cross at scale 1")
        self.assertIsNotNone(hint, "the hint at scale 2")
        self.assertIsNotNone(base_hint, "the hint at scale 1")
        for what, big, small in (("the close button's cross", cross, base_cross), ("the hint text", hint, base_hint)):
            for axis, index in (("width", 0), ("height", 1)):
                ratio = (big[index + 2] - big[index]) / (small[index + 2] - small[index])
                self.assertTrue(1.8 <= ratio <= 2.2, "%s: expected the %s doubled, got %s against %s (ratio %.2f)"
                                % (what, axis, big, small, ratio))

    def test_the_override_alone_doubles_the_window(self):
        with Viewer(working_dir=new_folder(), environment={"SKYLUMEN_SCALE": "2"}) as viewer:
            window = viewer.main_window()
            self.assertEqual(harness.window_geometry(window)[2:], (2 * DESIGN_SIZE[0], 2 * DESIGN_SIZE[1]))
            viewer.wait_rest("at rest")
            self.assertEqual(viewer.status().scale, "2.00")

    def test_an_unusable_override_is_named_and_passed_over(self):
        with Viewer(working_dir=new_folder(), environment={"SKYLUMEN_SCALE": "huge"}) as viewer:
            window = viewer.main_window()
            self.assertEqual(harness.window_geometry(window)[2:], DESIGN_SIZE)
            harness.wait_until(lambda: "SKYLUMEN_SCALE=\"huge\" is not a number from 1 to 4" in viewer.output(),
                               what="the override named on standard error", got=viewer.output)


class ErrorBoxScaleTest(unittest.TestCase):
    def box_geometry(self, environment):
        """The error box's and the viewer's client geometry for a file the viewer refuses."""
        folder = new_folder()
        with open(os.path.join(folder, "bad.skl"), "wb") as file:
            file.write(b"abc")
        with Viewer(working_dir=folder, environment=environment, arguments_=["bad.skl"]) as viewer:
            box = viewer.error_box()
            window = harness.wait_until(lambda: harness.find_windows(harness.MAIN_WINDOW_TITLE),
                                        what="the viewer's window")[0]
            geometry = harness.window_geometry(box), harness.window_geometry(window)
            viewer.dismiss_error_box()
            return geometry

    def test_the_error_box_grows_with_the_scale_and_stays_inside_the_viewer(self):
        (_, _, small_width, small_height), _ = self.box_geometry({"SKYLUMEN_SCALE": "1"})
        for environment, resources in (({"SKYLUMEN_SCALE": "2"}, None), ({}, "Xft.dpi: 192\n")):
            if resources:
                self.addCleanup(remove_resources)
                set_resources(resources)
            box, viewer = self.box_geometry(environment)
            what = "%s %s" % (environment, resources or "")
            self.assertGreater(box[2], 1.5 * small_width, "%s: expected the box's text doubled, got %s against a "
                               "width of %d at scale 1" % (what, box, small_width))
            self.assertTrue(viewer[0] <= box[0] and box[0] + box[2] <= viewer[0] + viewer[2] and
                            viewer[1] <= box[1] and box[1] + box[3] <= viewer[1] + viewer[3],
                            "%s: expected the box %s inside the viewer %s" % (what, box, viewer))


class TooltipTest(unittest.TestCase):
    def test_resting_on_the_full_screen_button_shows_its_tooltip(self):
        folder = new_folder()
        harness.make_panorama(os.path.join(folder, "a.skl"))
        with Viewer(working_dir=folder, environment={"SKYLUMEN_SCALE": "1"}, arguments_=["a.skl"]) as viewer:
            window = viewer.main_window()
            viewer.wait_shown()
            viewer.wait_rest("the panorama at rest")
            _, _, width, _ = harness.window_geometry(window)
            # The full-screen button: 60 to 32 pixels from the right edge, 2 to 30 from the top.
            x, y = width - 46, 16
            harness.mouse_move(window, width // 2, 200)
            viewer.wait_rest("at rest with the pointer in the view")
            before = harness.screenshot()
            moved = time.monotonic()
            harness.mouse_move(window, x, y)
            state = viewer.wait_status(lambda s: s.tooltip == "Full screen (F)" and s.at_rest,
                                       "the full-screen button's tooltip on screen")
            self.assertGreaterEqual(time.monotonic() - moved, 0.5, "the tooltip waits for the pointer to rest")
            after = harness.screenshot()
            left, top, _, _ = harness.window_geometry(window)
            # Below the button: the box's dark fill and its white text, where the panorama was.
            region = (left + width - 200, top + 34, 200, 40)
            text = bounds(after, *region, is_white)
            self.assertIsNotNone(text, "expected the tooltip's white text below the button; state %s" % state)
            changed = sum(1 for a, b in zip(before.region(*region), after.region(*region)) if a != b)
            self.assertGreater(changed, 200, "expected the tooltip drawn below the button, got %d pixels changed" % changed)

            harness.mouse_move(window, width // 2, 200)
            viewer.wait_status(lambda s: s.tooltip == "" and s.at_rest, "the tooltip gone with the pointer")


class PlacementTest(unittest.TestCase):
    def test_the_window_carries_no_position_and_a_second_viewer_opens_elsewhere(self):
        with Viewer(working_dir=new_folder()) as first:
            window = first.main_window()
            hints = harness.run(["xprop", "-id", str(window), "WM_NORMAL_HINTS", "WM_CLASS"])
            self.assertNotIn("user specified location", hints)
            self.assertNotIn("program specified location", hints)
            self.assertIn('WM_CLASS(STRING) = "skylumen", "skylumen"', hints)
            place = harness.window_geometry(window)
            with Viewer(working_dir=new_folder()) as second:
                other = harness.wait_until(
                    lambda: [w for w in harness.find_windows(harness.MAIN_WINDOW_TITLE) if w != window],
                    what="the second viewer's window")[0]
                second.wait_status(lambda s: s.frames >= 1, "the second viewer's first frame")
                self.assertNotEqual(harness.window_geometry(other)[:2], place[:2],
                                    "the second viewer opened exactly over the first")


class ErrorBoxTest(unittest.TestCase):
    def test_the_error_box_is_a_dialog_of_the_viewer_without_minimise_or_maximise(self):
        folder = new_folder()
        with open(os.path.join(folder, "bad.skl"), "wb") as file:
            file.write(b"abc")
        with Viewer(working_dir=folder, arguments_=["bad.skl"]) as viewer:
            box = viewer.error_box()
            viewer_window = harness.wait_until(lambda: harness.find_windows(harness.MAIN_WINDOW_TITLE),
                                               what="the viewer's window")[0]
            properties = harness.run(["xprop", "-id", str(box), "WM_TRANSIENT_FOR", "_MOTIF_WM_HINTS",
                                      "_NET_WM_WINDOW_TYPE", "_NET_WM_ALLOWED_ACTIONS"])
            transient = re.search(r"WM_TRANSIENT_FOR\(WINDOW\): window id # (0x[0-9a-f]+)", properties)
            self.assertTrue(transient and int(transient.group(1), 16) == viewer_window,
                            "expected the box transient for the viewer's window 0x%x, got %s" % (viewer_window, properties))
            self.assertIn("_NET_WM_WINDOW_TYPE_DIALOG", properties)
            motif = re.search(r"_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = (.*)", properties)
            self.assertTrue(motif, "expected Motif hints on the box, got %s" % properties)
            flags, functions, decorations = [int(v, 16) for v in motif.group(1).split(", ")[:3]]
            # Decorations asked for (flag 2), neither all (1) nor minimise (0x10) nor maximise (0x20);
            # the same for the functions (flag 1): all (1), minimise (8), maximise (0x10).
            self.assertTrue(flags & 2 and not decorations & (0x1 | 0x10 | 0x20),
                            "expected decorations without minimise and maximise, got %s" % motif.group(1))
            self.assertTrue(flags & 1 and not functions & (0x1 | 0x8 | 0x10),
                            "expected functions without minimise and maximise, got %s" % motif.group(1))
            self.assertNotIn("_NET_WM_ACTION_MAXIMIZE", properties)
            viewer.dismiss_error_box()


if __name__ == "__main__":
    harness.run_tests()
