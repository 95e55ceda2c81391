"""SIGTERM and SIGINT end the real viewer promptly and cleanly in every state: at rest with a
panorama shown, with the open dialog up, with an error box up, and while a large panorama
opens. The viewer ends by the signal itself, says so on standard error, leaves no private
temporary directory behind and takes its dialog program with it."""

import os
import shutil
import signal
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Viewer  # noqa: E402

# Long enough for a loaded machine; the viewer takes a fraction of a second.
EXIT_TIMEOUT = 20.0
# A 16000 x 8000 progressive picture whose last scan is repeated: reading its scans up to the
# decoder's work bound takes several seconds, during which no row exists.
LONG_SCANS = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "corpus", "hostile",
                          "picture_499_scans.jpg")
# A stop asked for during such a decode ends it within milliseconds; the bound leaves room for a
# loaded machine and is still well below the seconds the decode itself would take.
DECODE_STOP_SECONDS = 2.5


class StopSignalTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="skylumen-stop-")
        self.tmpdir = tempfile.mkdtemp(prefix="skylumen-stop-tmpdir-")
        harness.make_panorama(os.path.join(self.folder, "a.skl"))
        # A file the table accepts and whose first face is no JPEG: refused once the load has
        # made the private directory.
        faces = [b"this is not a JPEG image"] + [b"\xff\xd8" + b"x" * 30] * 5
        harness.write_panorama(os.path.join(self.folder, "b.skl"), faces)

    def start(self, path="a.skl"):
        viewer = self.enterContext(Viewer(working_dir=self.folder, environment={"TMPDIR": self.tmpdir},
                                          arguments_=[path]))
        window = viewer.main_window()
        return viewer, window

    def private_directories(self):
        return [name for name in os.listdir(self.tmpdir) if name.startswith("skylumen-")]

    def assertEndsBy(self, viewer, number, context, directories=1, within=EXIT_TIMEOUT):
        """Sends the signal and checks the end it brings; `directories` (None: not checked) is the
        number of private directories expected before it."""
        if directories is not None:
            self.assertEqual(len(self.private_directories()), directories,
                             "%s: expected %d private directory while running" % (context, directories))
        sent = time.monotonic()
        os.kill(viewer.process.pid, number)
        status = viewer.wait_exit(EXIT_TIMEOUT)
        seconds = time.monotonic() - sent
        self.assertLessEqual(seconds, within, "%s: expected the end within %.1f s of the signal, got %.1f s"
                             % (context, within, seconds))
        self.assertEqual(status, -number, "%s: expected the end by signal %d, got status %s; output:\n%s"
                         % (context, number, status, viewer.output()))
        name = signal.Signals(number).name
        self.assertIn("stopped by %s" % name, viewer.output(), "%s: the viewer says why it ended" % context)
        self.assertEqual(self.private_directories(), [], "%s: expected no private directory left" % context)

    def test_at_rest_with_a_panorama(self):
        for number in (signal.SIGTERM, signal.SIGINT):
            viewer, _ = self.start()
            viewer.wait_shown()
            viewer.wait_rest("the panorama at rest")
            self.assertEndsBy(viewer, number, "at rest")

    def test_with_the_open_dialog_up(self):
        viewer, window = self.start()
        viewer.wait_shown()
        dialog = viewer.open_dialog(window)
        self.assertEndsBy(viewer, signal.SIGTERM, "the open dialog up")
        harness.wait_until(lambda: dialog not in harness.find_windows(harness.OPEN_DIALOG_TITLE), EXIT_TIMEOUT,
                           what="the open dialog's window gone with the viewer")

    def test_with_the_open_dialog_up_before_any_panorama(self):
        empty = tempfile.mkdtemp(prefix="skylumen-stop-empty-")
        viewer = self.enterContext(Viewer(working_dir=empty, environment={"TMPDIR": self.tmpdir}))
        window = viewer.main_window()
        dialog = viewer.open_dialog(window)
        self.assertEndsBy(viewer, signal.SIGTERM, "the open dialog up, nothing opened yet", directories=0)
        harness.wait_until(lambda: dialog not in harness.find_windows(harness.OPEN_DIALOG_TITLE), EXIT_TIMEOUT,
                           what="the open dialog's window gone with the viewer")

    def test_with_an_error_box_up(self):
        viewer, window = self.start()
        viewer.wait_shown()
        viewer.wait_rest("the panorama at rest")
        harness.key(window, "Next")  # Page Down: b.skl, refused
        box = viewer.error_box()
        self.assertIn("b.skl", viewer.status().error_text)
        self.assertEndsBy(viewer, signal.SIGTERM, "an error box up")
        harness.wait_until(lambda: box not in harness.find_windows(harness.ERROR_BOX_TITLE), EXIT_TIMEOUT,
                           what="the error box's window gone with the viewer")

    def test_while_a_large_panorama_opens(self):
        harness.make_panorama(os.path.join(self.folder, "large.skl"), size=4096)
        viewer = self.enterContext(Viewer(working_dir=self.folder, environment={"TMPDIR": self.tmpdir},
                                          arguments_=["large.skl"]))
        # The private directory is made once the faces decoded at start are taken; the other
        # faces of a 4096-pixel panorama take seconds more.
        viewer.wait_status(lambda s: s.opening and self.private_directories(),
                           "the large panorama opening, its private directory made")
        self.assertEndsBy(viewer, signal.SIGTERM, "while opening")

    def test_while_a_face_reads_endless_scans(self):
        # Face 0 of the panorama is the long progressive picture: one SIGTERM ends the viewer
        # while its scans are read, the decode stopped, not waited for.
        with open(LONG_SCANS, "rb") as file:
            slow = file.read()
        with open(small_face(self.folder), "rb") as file:
            ordinary = file.read()
        harness.write_panorama(os.path.join(self.folder, "scans.skl"), [slow] + [ordinary] * 5)
        viewer = self.enterContext(Viewer(working_dir=self.folder, environment={"TMPDIR": self.tmpdir},
                                          arguments_=["scans.skl"]))
        viewer.wait_status(lambda s: s.opening, "the panorama opening, its first face read")
        self.assertEndsBy(viewer, signal.SIGTERM, "while a face reads its scans", directories=None,
                          within=DECODE_STOP_SECONDS)

    def test_while_a_picture_reads_endless_scans(self):
        shutil.copy(LONG_SCANS, os.path.join(self.folder, "scans.jpg"))
        viewer = self.enterContext(Viewer(working_dir=self.folder, environment={"TMPDIR": self.tmpdir},
                                          arguments_=["scans.jpg"]))
        viewer.wait_status(lambda s: s.opening, "the picture opening")
        self.assertEndsBy(viewer, signal.SIGTERM, "while a picture reads its scans",
                          directories=None, within=DECODE_STOP_SECONDS)


def small_face(folder):
    """A small JPEG face of one colour."""
    path = os.path.join(folder, "face.jpg")
    if not os.path.exists(path):
        harness.run(["convert", "-size", "64x64", "xc:rgb(90,140,200)", "-strip", path])
    return path


if __name__ == "__main__":
    harness.run_tests()
