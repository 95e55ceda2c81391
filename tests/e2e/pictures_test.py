"""360° pictures in the real viewer: a picture opens from the command line, the open dialog and a
drop, and shows what the same panorama as a .skl file shows at the start view (so nothing is
turned or mirrored); the folder steps go through .skl files and panoramic pictures in natural
order and pass over an ordinary photo without an error box; an ordinary photo opened directly
is refused in one sentence and the window stays usable."""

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


if __name__ == "__main__":
    harness.run_tests()
