"""Every way of opening a panorama ends in the same state: the start sequence with and without a
path, the open command's dialog, a dropped file or folder, the folder steps and a step to a
panorama decoded ahead. For each route the view is first turned and zoomed, then a panorama is
opened, and the viewer must show the same thing: the caption naming the file, the start view,
the overlay drawn with its images, the folder position (the next step goes to the file after
it), the status and six face files in the private temporary directory. A file that cannot be
shown gives the same sentence through every route, and the window stays usable."""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Viewer  # noqa: E402

CORPUS = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "corpus", "hostile")
NAMES = ["a.skl", "b.skl", "c.skl"]


def next_name(name):
    return NAMES[(NAMES.index(name) + 1) % len(NAMES)]


class RouteTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="skylumen-routes-")
        for name in NAMES:
            harness.make_panorama(os.path.join(cls.folder, name))
        cls.reference = None

    def start(self, arguments=(), working_dir=None):
        self.tmpdir = tempfile.mkdtemp(prefix="skylumen-routes-tmp-")
        viewer = self.enterContext(Viewer(working_dir=working_dir or self.folder, arguments_=list(arguments),
                                          environment={"TMPDIR": self.tmpdir}))
        return viewer, viewer.main_window()

    def path(self, name):
        return os.path.join(self.folder, name)

    def turn_and_zoom(self, viewer, window):
        """Moves the view away from the start view with the held arrow and zoom keys."""
        start = viewer.wait_shown()
        for name, changed in [("Left", lambda s: abs(s.heading - start.heading) > 5),
                              ("minus", lambda s: abs(s.fov - start.fov) > 5)]:
            before = viewer.input_count()
            harness.key_down(window, name)
            try:
                viewer.wait_status(changed, "the view changed while %s is held" % name)
            finally:
                harness.key_up(window, name)
            viewer.wait_rest("%s released" % name, input_at_least=before + 1)
        moved = viewer.status()
        self.assertNotAlmostEqual(moved.heading, start.heading, delta=5, msg="expected a turned view, got %s" % moved)

    def corner(self, window, shot):
        """The top right corner of the window, where the full-screen and close buttons are drawn."""
        left, top, width, height = harness.window_geometry(window)
        return shot.region(left + width - 70, top + 2, 68, 34, 2)

    def check_opened(self, viewer, window, expected, name, what):
        """The state every route must leave after opening `expected` (the path as the viewer names
        it; `name` its file name in the folder)."""
        status = viewer.wait_shown(expected)
        self.assertEqual(harness.window_title(window), "Skylumen 2.0 [%s]" % expected, "%s: caption" % what)
        self.assertEqual((status.heading, status.elevation), (0.0, 0.0), "%s: expected the start view, got %s"
                         % (what, status))
        shot = viewer.still(window, "%s: the panorama at rest" % what)
        corner = self.corner(window, shot)
        if RouteTest.reference is None:
            RouteTest.reference = (status.fov, corner)
        fov, reference_corner = RouteTest.reference
        self.assertEqual(status.fov, fov, "%s: expected the start view's field of view" % what)
        matching = harness.fraction(list(zip(corner, reference_corner)), lambda p: harness.close_to(p[0], p[1], 8))
        self.assertGreater(matching, 0.98, "%s: expected the corner buttons drawn as after the start, got %.2f of "
                           "the pixels alike" % (what, matching))
        directories = os.listdir(self.tmpdir)
        self.assertEqual(len(directories), 1, "%s: expected one private directory, got %r" % (what, directories))
        faces = sorted(os.listdir(os.path.join(self.tmpdir, directories[0])))
        self.assertEqual(faces, ["jjj%d.jpg" % i for i in range(6)], "%s: face files" % what)
        # The folder position: the next step opens the file after this one.
        before = viewer.input_count()
        harness.key(window, "Next")
        # Named as the opened one is: relative after the start without a path, else in full.
        following = os.path.join(os.path.dirname(expected), next_name(name))
        viewer.wait_rest("%s: the step after it" % what, input_at_least=before + 1,
                         condition=lambda s: s.shown and s.panorama == following)

    def test_every_route_opens_into_the_same_state(self):
        # The start sequence without a path (the working directory's first panorama, named as
        # listed there), with a file and with a folder.
        viewer, window = self.start()
        self.check_opened(viewer, window, "a.skl", "a.skl", "start without a path")
        viewer.kill()
        for argument, expected, what in [(self.path("b.skl"), self.path("b.skl"), "a file argument"),
                                         (self.folder, self.path("a.skl"), "a folder argument")]:
            with self.subTest(route=what):
                viewer, window = self.start([argument], working_dir=tempfile.mkdtemp())
                self.check_opened(viewer, window, expected, os.path.basename(expected), what)
                viewer.kill()

        # The routes taken from a view turned and zoomed away from the start.
        def dialog(viewer, window):
            viewer.open_file(window, self.path("c.skl"))
            return self.path("c.skl")

        def drop_file(viewer, window):
            harness.drop(window, self.path("c.skl"))
            return self.path("c.skl")

        def drop_folder(viewer, window):
            harness.drop(window, self.folder)
            return self.path("a.skl")

        def stepping(key, expected):
            def route(viewer, window):
                harness.key(window, key)
                return self.path(expected)
            return route

        def step_decoded_ahead(viewer, window):
            viewer.wait_status(lambda s: s.shown and s.decoded_ahead == 6, "the next panorama decoded ahead")
            harness.key(window, "Next")
            return self.path("c.skl")

        routes = [("the open command", dialog), ("a dropped file", drop_file), ("a dropped folder", drop_folder),
                  ("Page Down", stepping("Next", "c.skl")), ("Space", stepping("space", "c.skl")),
                  ("Page Up", stepping("Prior", "a.skl")), ("Backspace", stepping("BackSpace", "a.skl")),
                  ("a step to the panorama decoded ahead", step_decoded_ahead)]
        for what, route in routes:
            with self.subTest(route=what):
                viewer, window = self.start([self.path("b.skl")])
                self.turn_and_zoom(viewer, window)
                expected = route(viewer, window)
                if route is step_decoded_ahead:
                    status = viewer.wait_shown(expected)
                    self.assertEqual(status.prefetched, 6, "%s: expected the faces decoded ahead taken, got %s"
                                     % (what, status))
                self.check_opened(viewer, window, expected, os.path.basename(expected), what)
                viewer.kill()

    def test_a_failing_file_gives_one_sentence_through_every_route(self):
        folder = tempfile.mkdtemp(prefix="skylumen-routes-bad-")
        harness.make_panorama(os.path.join(folder, "a.skl"))
        bad = os.path.join(folder, "b.skl")
        shutil.copy(os.path.join(CORPUS, "face_is_text.skl"), bad)
        harness.make_panorama(os.path.join(folder, "c.skl"))
        good = os.path.join(folder, "a.skl")
        texts = {}

        routes = [("a file argument", [bad], None),
                  ("the open command", [good], lambda viewer, window: viewer.open_file(window, bad)),
                  ("a dropped file", [good], lambda viewer, window: harness.drop(window, bad)),
                  ("Page Down", [good], lambda viewer, window: harness.key(window, "Next"))]
        for what, arguments, route in routes:
            with self.subTest(route=what):
                self.tmpdir = tempfile.mkdtemp(prefix="skylumen-routes-tmp-")
                viewer = self.enterContext(Viewer(working_dir=tempfile.mkdtemp(), arguments_=arguments,
                                                  environment={"TMPDIR": self.tmpdir}))
                if route is not None:
                    window = viewer.main_window()
                    viewer.wait_shown(good)
                    route(viewer, window)
                texts[what] = viewer.dismiss_error_box()
                window = viewer.main_window()
                viewer.wait_rest("%s: the window working after the error" % what)
                # Usable: the next step opens the panorama after the failing one.
                before = viewer.input_count()
                harness.key(window, "Next")
                viewer.wait_rest("%s: a step after the error" % what, input_at_least=before + 1,
                                 condition=lambda s: s.shown and s.panorama == os.path.join(folder, "c.skl"))
                viewer.kill()
        sentences = set(texts.values())
        self.assertEqual(len(sentences), 1, "expected one sentence through every route, got %r" % texts)
        self.assertIn(bad, sentences.pop())

    def test_the_dialog_starts_in_the_folder_of_the_panorama_shown(self):
        # Started elsewhere: a bare name typed in the dialog is taken from the folder it shows.
        viewer, window = self.start([self.path("b.skl")], working_dir=tempfile.mkdtemp())
        viewer.wait_shown(self.path("b.skl"))
        viewer.open_file(window, "c.skl", typed=True)
        viewer.wait_shown(self.path("c.skl"))
        viewer.kill()
        # A folder argument without a panorama: the dialog starts there.
        empty = tempfile.mkdtemp(prefix="skylumen-routes-empty-")
        shutil.copy(self.path("a.skl"), os.path.join(empty, "later.skl.part"))
        viewer, window = self.start([empty], working_dir=tempfile.mkdtemp())
        viewer.dismiss_error_box()
        os.rename(os.path.join(empty, "later.skl.part"), os.path.join(empty, "later.skl"))
        viewer.wait_rest("the window working after the error")
        harness.focus_and_wait(window)
        viewer.open_file(window, "later.skl", typed=True)
        viewer.wait_shown(os.path.join(empty, "later.skl"))


class EmptyViewTest(unittest.TestCase):
    def test_a_click_on_the_hint_opens_the_dialog_and_elsewhere_unfolds_the_bar(self):
        viewer = self.enterContext(Viewer(working_dir=tempfile.mkdtemp(prefix="skylumen-empty-")))
        window = viewer.main_window()
        viewer.wait_rest("the empty view")
        left, top, width, height = harness.window_geometry(window)
        # The hint's line lies centred, its baseline 90 pixels below the view's middle.
        hint_x, hint_y = width // 2, height // 2 + 90 - 6
        # A click away from it, on the background, only unfolds the control bar there.
        before = viewer.input_count()
        harness.click(window, 20, height - 20)
        status = viewer.wait_rest("a background click handled", input_at_least=before + 2)
        self.assertFalse(status.dialog, "expected no dialog after a click beside the hint, got %s" % status)
        harness.click(window, hint_x, hint_y)
        dialog = viewer.open_dialog()
        viewer.cancel_dialog(dialog)
        status = viewer.wait_rest("the dialog cancelled")
        self.assertFalse(status.shown, "expected the view still empty, got %s" % status)


if __name__ == "__main__":
    harness.run_tests()
