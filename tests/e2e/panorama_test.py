"""The panorama document on a real display: the viewer opens the panorama of its working
directory, fades it in, shows face 1 ahead in the orientation of the face table, keeps its
face files in a private temporary directory and removes that directory when it ends; and
the `skl` tool that writes panorama files, run as a program without a display."""

import os
import signal
import stat
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Viewer  # noqa: E402

FACE_COLOURS = [(220, 40, 40), (40, 200, 40), (40, 40, 220), (220, 220, 40), (220, 40, 220), (40, 220, 220)]
MARK = (255, 255, 255)


def marked_face(path, colour):
    """A 64 x 64 JPEG of one colour with a white block at the image's top-left."""
    harness.run(["convert", "-size", "64x64", "xc:rgb(%d,%d,%d)" % colour, "-fill", "white",
                 "-draw", "rectangle 0,0 15,15", "-quality", "95", path])
    with open(path, "rb") as file:
        return file.read()


def skl_tool():
    return os.path.join(harness.arguments().build_dir, "skl")


def private_dirs(parent):
    return [os.path.join(parent, name) for name in os.listdir(parent) if name.startswith("skylumen-")]


class ViewerPanoramaTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="skylumen-panorama-")
        faces = [marked_face(os.path.join(self.folder, "face%d.jpg" % i), colour)
                 for i, colour in enumerate(FACE_COLOURS)]
        harness.write_panorama(os.path.join(self.folder, "cube.skl"), faces)
        for i in range(6):
            os.remove(os.path.join(self.folder, "face%d.jpg" % i))
        self.tmpdir = tempfile.mkdtemp(prefix="skylumen-tmpdir-")
        self.viewer = Viewer(working_dir=self.folder, environment={"TMPDIR": self.tmpdir})
        self.viewer.__enter__()
        self.addCleanup(self.viewer.__exit__, None, None, None)
        self.window = self.viewer.main_window()

    def face_files(self):
        directories = private_dirs(self.tmpdir)
        self.assertEqual(len(directories), 1, "expected one private directory in TMPDIR, got %r" % directories)
        return directories[0], sorted(os.listdir(directories[0]))

    def test_shows_face_one_ahead_after_the_fade_in_with_its_mark_where_the_table_puts_it(self):
        self.assertIn("cube.skl", harness.window_title(self.window))
        self.viewer.wait_shown("cube.skl")  # the first panorama fades in from black
        left, top, width, height = harness.window_geometry(self.window)
        shot = harness.screenshot()
        centre = shot.pixel(left + width // 2, top + height // 2)
        self.assertTrue(harness.close_to(centre, FACE_COLOURS[1], 16),
                        "centre: expected face 1 %r, got %r" % (FACE_COLOURS[1], centre))
        # The image's top-left (texture point 1/8, 1/8) lies towards (0.75, 1, -0.75): right of
        # and below the centre by 0.75 of half the height (90 degree vertical field of view).
        offset = int(0.375 * height)
        mark = shot.pixel(left + width // 2 + offset, top + height // 2 + offset)
        self.assertTrue(harness.close_to(mark, MARK, 16), "mark: expected white, got %r" % (mark,))
        for dx, dy in ((-offset, -offset), (offset, -offset), (-offset, offset)):
            other = shot.pixel(left + width // 2 + dx, top + height // 2 + dy)
            self.assertTrue(harness.close_to(other, FACE_COLOURS[1], 16),
                            "at %+d, %+d from the centre: expected face 1, got %r" % (dx, dy, other))

    def test_keeps_six_face_files_in_a_private_directory_and_removes_it_on_close(self):
        directory, names = self.face_files()
        self.assertEqual(names, ["jjj%d.jpg" % i for i in range(6)])
        self.assertEqual(stat.S_IMODE(os.stat(directory).st_mode), 0o700)
        harness.key(self.window, "Escape")
        self.assertEqual(self.viewer.wait_exit(), 0, self.viewer.output())
        self.assertEqual(os.listdir(self.tmpdir), [], "TMPDIR after close")

    def test_removes_the_private_directory_on_sigterm_and_sigint(self):
        self.face_files()
        os.kill(self.viewer.process.pid, signal.SIGTERM)
        self.viewer.wait_exit()
        self.assertEqual(os.listdir(self.tmpdir), [], "TMPDIR after SIGTERM")

        second = Viewer(working_dir=self.folder, environment={"TMPDIR": self.tmpdir})
        second.__enter__()
        self.addCleanup(second.__exit__, None, None, None)
        second.main_window()
        self.assertEqual(len(private_dirs(self.tmpdir)), 1)
        os.kill(second.process.pid, signal.SIGINT)
        second.wait_exit()
        self.assertEqual(os.listdir(self.tmpdir), [], "TMPDIR after SIGINT")

    def test_an_open_dialog_ends_with_the_viewer_however_it_ends(self):
        """The dialog runs as its own program: when the viewer ends while it is open, by SIGTERM
        (its private directory removed as well) or by SIGKILL, the dialog goes too."""
        self.face_files()
        harness.key(self.window, "ctrl+F1")
        self.viewer.window(harness.OPEN_DIALOG_TITLE)
        os.kill(self.viewer.process.pid, signal.SIGTERM)
        self.viewer.wait_exit()
        harness.wait_until(lambda: not harness.find_windows(harness.OPEN_DIALOG_TITLE),
                           what="the open dialog to close after SIGTERM")
        self.assertEqual(os.listdir(self.tmpdir), [], "TMPDIR after SIGTERM")

        second = Viewer(working_dir=self.folder, environment={"TMPDIR": self.tmpdir})
        second.__enter__()
        self.addCleanup(second.__exit__, None, None, None)
        harness.key(second.main_window(), "ctrl+F1")
        second.window(harness.OPEN_DIALOG_TITLE)
        os.kill(second.process.pid, signal.SIGKILL)
        second.wait_exit()
        harness.wait_until(lambda: not harness.find_windows(harness.OPEN_DIALOG_TITLE),
                           what="the open dialog to close after SIGKILL")


class SklToolTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="skylumen-skl-")
        # The tool needs no display.
        self.environment = {key: value for key, value in os.environ.items() if key not in ("DISPLAY", "WAYLAND_DISPLAY")}

    def skl(self, *arguments):
        return subprocess.run([skl_tool()] + list(arguments), capture_output=True, text=True, timeout=120,
                              env=self.environment)

    def test_packs_six_jpegs_and_refuses_a_png(self):
        faces = [marked_face(os.path.join(self.folder, "face%d.jpg" % i), colour) for i, colour in enumerate(FACE_COLOURS)]
        output = os.path.join(self.folder, "out.skl")
        paths = [os.path.join(self.folder, "face%d.jpg" % i) for i in range(6)]
        result = self.skl("pack", *paths, "-o", output)
        self.assertEqual(result.returncode, 0, result.stderr)
        expected = os.path.join(self.folder, "expected.skl")
        harness.write_panorama(expected, faces)
        with open(output, "rb") as got, open(expected, "rb") as want:
            self.assertEqual(got.read(), want.read())

        png = os.path.join(self.folder, "face.png")
        harness.run(["convert", "-size", "8x8", "xc:red", png])
        result = self.skl("pack", *(paths[:2] + [png] + paths[3:]), "-o", os.path.join(self.folder, "bad.skl"))
        self.assertEqual(result.returncode, 1)
        self.assertIn(png, result.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.folder, "bad.skl")))

        result = self.skl("pack", *paths[:5], "-o", output)
        self.assertEqual(result.returncode, 2)
        # A usage error is one line naming the fault and pointing to the command's help.
        expected = "skl: pack takes six face images, got 5 (see skl pack --help)\n"
        self.assertEqual(result.stderr, expected, "expected %r, got %r" % (expected, result.stderr))

    def test_writes_a_demo_panorama_the_viewer_opens(self):
        output = os.path.join(self.folder, "demo.skl")
        result = self.skl("demo", "-o", output, "--size", "128")
        self.assertEqual(result.returncode, 0, result.stderr)
        with Viewer(working_dir=self.folder) as viewer:
            window = viewer.main_window()
            self.assertIn("demo.skl", harness.window_title(window))
            viewer.wait_shown("demo.skl")
            left, top, width, height = harness.window_geometry(window)
            shot = harness.screenshot()
            sky = shot.pixel(left + width // 2, top + height // 8)
            ground = shot.pixel(left + width // 2, top + height * 7 // 8)
            self.assertGreater(sky[2], sky[0] + 30, "above the horizon: expected sky blue, got %r" % (sky,))
            self.assertLess(ground[2] + 10, max(ground[0], ground[1]), "below: expected ground, got %r" % (ground,))
            harness.key(window, "Escape")
            self.assertEqual(viewer.wait_exit(), 0, viewer.output())


if __name__ == "__main__":
    harness.run_tests()
