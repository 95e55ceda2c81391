"""SIGTERM and SIGINT end the real viewer promptly and cleanly in every state: at rest with a
panorama shown, with the open dialog up, with an error box up, and while a large panorama
opens. The viewer ends by the signal itself, says so on standard error, leaves no private
temporary directory behind and takes its dialog program with it."""

import os
import signal
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Viewer  # noqa: E402

# Long enough for a loaded machine; the viewer takes a fraction of a second.
EXIT_TIMEOUT = 20.0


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

    def assertEndsBy(self, viewer, number, context, directories=1):
        self.assertEqual(len(self.private_directories()), directories,
                         "%s: expected %d private directory while running" % (context, directories))
        os.kill(viewer.process.pid, number)
        status = viewer.wait_exit(EXIT_TIMEOUT)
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


if __name__ == "__main__":
    harness.run_tests()
