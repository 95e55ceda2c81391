"""360° pictures in the real viewer: a picture opens from the command line, the open dialog and a
drop, and shows what the same panorama as a .skl file shows at the start view (so nothing is
turned or mirrored); the folder steps go through .skl files and panoramic pictures in natural
order and pass over an ordinary photo without an error box; an ordinary photo opened directly
is refused in one sentence and the window stays usable; the picture's edges where they meet and
both poles are drawn as smoothly as the sphere they show."""

import math
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Viewer  # noqa: E402


def skl(*arguments):
    tool = os.path.join(harness.arguments().build_dir, "skl")
    harness.run([tool] + list(arguments), timeout=120)


class PictureTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="skylumen-pictures-")
        cls.cube = os.path.join(cls.folder, "a.skl")
        skl("demo", "-o", cls.cube, "--size", "512")
        # The same demonstration scene as a 360° picture, and an ordinary (square) photo.
        cls.sphere = os.path.join(cls.folder, "b sphere.jpg")
        skl("demo", "--equirect", cls.sphere, "--width", "2048")
        faces = tempfile.mkdtemp(prefix="skylumen-pictures-faces-")
        skl("unpack", cls.cube, "-o", faces)
        cls.photo = os.path.join(cls.folder, "c holiday.jpg")
        shutil.copy(os.path.join(faces, "face0.jpg"), cls.photo)
        cls.last = os.path.join(cls.folder, "d.skl")
        shutil.copy(cls.cube, cls.last)

    def view(self, viewer, window, what):
        shot = viewer.still(window, what)
        left, top, width, height = harness.window_geometry(window)
        return shot.region(left, top, width, height, 4)

    def test_a_picture_shows_what_the_same_skl_shows(self):
        with Viewer(arguments_=[self.cube]) as viewer:
            window = viewer.main_window()
            viewer.wait_shown(self.cube)
            cube_view = self.view(viewer, window, "the .skl at its start view")
            viewer.kill()
        with Viewer(arguments_=[self.sphere]) as viewer:
            window = viewer.main_window()
            status = viewer.wait_shown(self.sphere)
            self.assertEqual((status.heading, status.elevation), (0.0, 0.0), "expected the picture's centre, level")
            self.assertEqual(harness.window_title(window), "Skylumen 2.0 [%s]" % self.sphere)
            picture_view = self.view(viewer, window, "the picture at its start view")
        alike = harness.fraction(list(zip(cube_view, picture_view)), lambda p: harness.close_to(p[0], p[1], 40))
        self.assertGreater(alike, 0.85, "expected the picture to show the .skl's view (no turn, no mirror), got "
                           "%.2f of the pixels alike" % alike)
        mirrored = harness.fraction(list(zip(cube_view, picture_view[::-1])), lambda p: harness.close_to(p[0], p[1], 40))
        self.assertLess(mirrored, alike, "the picture matches the mirrored view better than the view itself")

    def test_folder_steps_pass_over_an_ordinary_photo(self):
        with Viewer(arguments_=[self.folder]) as viewer:
            window = viewer.main_window()
            viewer.wait_shown(self.cube)
            for direction, expected in [("Next", self.sphere), ("Next", self.last), ("Next", self.cube),
                                        ("Prior", self.last), ("Prior", self.sphere)]:
                # The key's release may come while the picture opens, when input is dropped: the
                # panorama shown is the fact to wait for.
                harness.key(window, direction)
                status = viewer.wait_rest("%s to %s" % (direction, expected),
                                          condition=lambda s: s.shown and s.panorama == expected)
                self.assertFalse(status.error, "expected no error box, got %s" % status)
                self.assertEqual(harness.window_title(window), "Skylumen 2.0 [%s]" % expected)

    def test_a_picture_rewritten_or_deleted_after_a_listing_is_judged_anew(self):
        folder = tempfile.mkdtemp(prefix="skylumen-pictures-changed-")
        first, sphere, last = (os.path.join(folder, name) for name in ("a.skl", "b.jpg", "c.skl"))
        shutil.copy(self.cube, first)
        shutil.copy(self.sphere, sphere)
        shutil.copy(self.cube, last)
        with Viewer(arguments_=[first]) as viewer:
            window = viewer.main_window()
            viewer.wait_shown(first)
            # Listed (and judged a panorama) for the decoding ahead; then an ordinary photo
            # takes its place: the next step passes over it without an error box.
            viewer.wait_status(lambda s: s.at_rest and not s.prefetching, "the listing after the open")
            shutil.copy(self.photo, sphere)
            for direction, expected in [("Next", last), ("Prior", first)]:
                harness.key(window, direction)
                status = viewer.wait_rest("%s past the rewritten picture" % direction,
                                          condition=lambda s: s.shown and s.panorama == expected)
                self.assertFalse(status.error, "expected no error box, got %s" % status)
            # Back as a panorama, it is shown again; deleted, it is passed over.
            shutil.copy(self.sphere, sphere)
            harness.key(window, "Next")
            viewer.wait_rest("the picture back", condition=lambda s: s.shown and s.panorama == sphere)
            harness.key(window, "Prior")
            viewer.wait_rest("back to the first", condition=lambda s: s.shown and s.panorama == first)
            os.remove(sphere)
            harness.key(window, "Next")
            status = viewer.wait_rest("past the deleted picture", condition=lambda s: s.shown and s.panorama == last)
            self.assertFalse(status.error, "expected no error box, got %s" % status)

    def test_an_ordinary_photo_is_refused_in_one_sentence(self):
        with Viewer(arguments_=[self.photo]) as viewer:
            text = viewer.dismiss_error_box()
            self.assertEqual(text, "%s is not a 360° panorama: 512 × 512 pixels and no photo-sphere metadata" % self.photo)
            window = viewer.main_window()
            status = viewer.wait_rest("the window working after the error")
            self.assertFalse(status.shown)
            # Usable: the next step opens the panorama after the photo.
            before = viewer.input_count()
            harness.key(window, "Next")
            viewer.wait_rest("a step after the error", input_at_least=before + 1,
                             condition=lambda s: s.shown and s.panorama == self.last)

    def test_the_dialog_and_a_drop_open_a_picture(self):
        with Viewer(arguments_=[self.cube]) as viewer:
            window = viewer.main_window()
            viewer.wait_shown(self.cube)
            viewer.open_file(window, self.sphere)
            viewer.wait_shown(self.sphere)
            harness.drop(window, self.cube)
            viewer.wait_shown(self.cube)
            harness.drop(window, self.sphere)
            viewer.wait_shown(self.sphere)


def direction_colour(longitude, latitude):
    """The colour of the smooth sphere below at a direction (degrees): each channel follows one
    axis of the direction, so the colour changes slowly and evenly everywhere on the sphere,
    across the picture's left and right edges and around the poles alike."""
    lon, lat = math.radians(longitude), math.radians(latitude)
    axes = (math.cos(lat) * math.sin(lon), math.cos(lat) * math.cos(lon), math.sin(lat))
    return tuple(int(round(128 + 110 * axis)) for axis in axes)


def smooth_sphere(path, width, height):
    """A 360° picture of direction_colour, written as a JPEG of high quality (by vips, in
    degrees: longitude and latitude of each pixel's centre, their sines and cosines)."""
    folder = tempfile.mkdtemp(prefix="skylumen-sphere-")

    def image(name):
        return os.path.join(folder, name + ".v")

    def vips(operation, *arguments, options=()):
        # "--" ends the options, so that a negative number is taken as a value.
        harness.run(["vips", operation] + list(options) + ["--"] + [str(argument) for argument in arguments])
    vips("xyz", image("xy"), width, height)
    vips("extract_band", image("xy"), image("x"), 0)
    vips("extract_band", image("xy"), image("y"), 1)
    vips("linear", image("x"), image("longitude"), 360.0 / width, 180.0 / width - 180.0)
    vips("linear", image("y"), image("latitude"), -180.0 / height, 90.0 - 90.0 / height)
    for angle in ("longitude", "latitude"):
        vips("math", image(angle), image("sin_" + angle), "sin")
        vips("math", image(angle), image("cos_" + angle), "cos")
    vips("multiply", image("cos_latitude"), image("sin_longitude"), image("east"))
    vips("multiply", image("cos_latitude"), image("cos_longitude"), image("north"))
    vips("bandjoin", " ".join(image(axis) for axis in ("east", "north", "sin_latitude")), image("axes"))
    vips("linear", image("axes"), image("colour"), 110, 128.5, options=["--uchar"])
    vips("jpegsave", image("colour"), path, options=["--Q", "97"])
    shutil.rmtree(folder)


def wrapped(degrees):
    return (degrees + 180.0) % 360.0 - 180.0


class SeamAndPolesTest(unittest.TestCase):
    """Where the picture's left and right edges meet and at both poles, the viewer's picture is as
    smooth as the sphere it shows (no line, no hole, no pinch) and its centre has the colour of
    the direction the viewer reports."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="skylumen-seam-")
        cls.sphere = os.path.join(cls.folder, "smooth.jpg")
        smooth_sphere(cls.sphere, 1024, 512)

    def turn(self, viewer, window, key, reached, what):
        harness.key_down(window, key)
        try:
            viewer.wait_status(lambda s: s.heading is not None and reached(s), what)
        finally:
            harness.key_up(window, key)

    def assert_smooth(self, viewer, window, what):
        status = viewer.wait_rest(what)
        shot = viewer.still(window, what)
        left, top, width, height = harness.window_geometry(window)
        # The window clear of the corner buttons (at the top) and the pad (at the bottom).
        x0, x1 = left + width // 10, left + width * 9 // 10
        y0, y1 = top + height // 10, top + height * 3 // 4
        largest, where = 0, None
        for y in range(y0, y1):
            for x in range(x0, x1):
                here = shot.pixel(x, y)
                for other in (shot.pixel(x + 1, y), shot.pixel(x, y + 1)):
                    step = max(abs(a - b) for a, b in zip(here, other))
                    if step > largest:
                        largest, where = step, (x - left, y - top)
        # The sphere changes by under one level a pixel here; JPEG and filtering add a few.
        self.assertLessEqual(largest, 8, "%s: expected neighbouring pixels within 8 levels, got %d at %s"
                             % (what, largest, where))
        centre = shot.pixel(left + width // 2, top + height // 2)
        expected = direction_colour(status.heading, status.elevation)
        self.assertTrue(harness.close_to(centre, expected, 10), "%s: expected the centre %s (heading %.1f, elevation "
                        "%.1f), got %s" % (what, expected, status.heading, status.elevation, centre))
        return status

    def test_the_seam_and_the_poles_are_smooth(self):
        with Viewer(arguments_=[self.sphere]) as viewer:
            window = viewer.main_window()
            viewer.wait_shown(self.sphere)
            self.assert_smooth(viewer, window, "the picture's centre")
            # Round to the edges' meeting, behind the start view.
            self.turn(viewer, window, "Right", lambda s: abs(wrapped(s.heading - 180.0)) < 15.0,
                      "the view turned round to the picture's edges")
            status = self.assert_smooth(viewer, window, "the picture's edges meeting")
            self.assertLess(abs(wrapped(status.heading - 180.0)), 40.0, "expected the seam in the view, got %s" % status)
            self.turn(viewer, window, "Up", lambda s: s.elevation >= 89.49, "the view at the zenith's limit")
            self.assert_smooth(viewer, window, "the zenith")
            self.turn(viewer, window, "Down", lambda s: s.elevation <= -89.49, "the view at the nadir's limit")
            self.assert_smooth(viewer, window, "the nadir")


if __name__ == "__main__":
    harness.run_tests()
