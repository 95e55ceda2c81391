"""File names are bytes: in a folder that holds names which are not valid UTF-8, the viewer sits at
rest after its first panorama without an error box (the decoding ahead of such a file works, and
would be passed over quietly if it did not); a folder step, the command line, a drop and the open
dialog open a file so named; the caption and the status show its bad bytes escaped (c\\xe9.skl),
and the error box of a broken file so named names it escaped."""

import os
import re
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


def shown_as(path):
    """How the viewer shows `path` (bytes): each byte that is not part of valid UTF-8 as \\xHH."""
    return path.decode("utf-8", "backslashreplace")


class NamesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        folder = os.fsencode(tempfile.mkdtemp(prefix="skylumen-names-"))
        cls.folder = folder
        cls.first = os.path.join(folder, b"a.skl")
        skl("demo", "-o", os.fsdecode(cls.first), "--size", "256")
        # A good panorama and a broken 360° picture, both named in Latin-1 ("é" as the byte 0xE9).
        cls.latin = os.path.join(folder, b"b\xe9.skl")
        shutil.copy(cls.first, cls.latin)
        cls.sphere_folder = os.fsencode(tempfile.mkdtemp(prefix="skylumen-names-sphere-"))
        sphere = os.path.join(cls.sphere_folder, b"sphere.jpg")
        skl("demo", "--equirect", os.fsdecode(sphere), "--width", "1024")
        cls.broken = os.path.join(folder, b"c\xe9.jpg")
        with open(sphere, "rb") as whole, open(cls.broken, "wb") as cut:
            # Its header says a 1024 x 512 panorama; its data ends a little way in.
            cut.write(whole.read(30000))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)
        shutil.rmtree(cls.sphere_folder, ignore_errors=True)

    def no_error_box(self):
        boxes = harness.find_windows(harness.ERROR_BOX_TITLE)
        self.assertEqual(boxes, [], "expected no error box window, got %r" % boxes)

    def test_the_viewer_rests_without_an_error_box_and_steps_onto_names_that_are_not_utf8(self):
        with Viewer(arguments_=[os.fsdecode(self.folder)]) as viewer:
            window = viewer.main_window()
            viewer.wait_shown(os.fsdecode(self.first))
            # The next step's panorama (b\xe9.skl) is decoded ahead once the first is on screen;
            # that ends either with its six faces or, when it went wrong, in an error box.
            status = viewer.wait_status(lambda s: s.error or (s.at_rest and s.decoded_ahead == 6 and not s.prefetching),
                                        "the next panorama decoded ahead, at rest")
            self.assertFalse(status.error, "expected no error box at rest after the first panorama, got %s" % status)
            self.no_error_box()

            expected = shown_as(self.latin)
            self.assertEqual(expected, os.fsdecode(self.folder) + "/b\\xe9.skl")
            harness.key(window, "Next")
            status = viewer.wait_rest("Next onto b\\xe9.skl", condition=lambda s: s.error or (s.shown and s.panorama == expected))
            self.assertFalse(status.error, "expected b\\xe9.skl to open, got the error %r" % status.error_text)
            self.assertEqual(status.prefetched, 6, "expected the open to take the six faces decoded ahead, got %s" % status)
            self.assertEqual(harness.window_title(window), "Skylumen 2.0 [%s]" % expected)

            # The broken picture: the error box names it with its bad byte escaped.
            harness.key(window, "Next")
            text = viewer.dismiss_error_box()
            self.assertRegex(text, "^%s: the picture cannot be decoded \\(the file is cut short: its data ends before "
                             "row [0-9]+ of 512\\)$" % re.escape(shown_as(self.broken)))
            # The panorama shown stays, with its caption.
            status = viewer.wait_rest("the window after the error")
            self.assertTrue(status.shown)
            self.assertEqual(harness.window_title(window), "Skylumen 2.0 [%s]" % expected)

    def test_the_command_line_and_a_drop_open_a_name_that_is_not_utf8(self):
        with Viewer(arguments_=[os.fsdecode(self.latin)]) as viewer:
            window = viewer.main_window()
            status = viewer.wait_shown(shown_as(self.latin))
            self.assertFalse(status.error)
            self.assertEqual(harness.window_title(window), "Skylumen 2.0 [%s]" % shown_as(self.latin))
        with Viewer(arguments_=[os.fsdecode(self.first)]) as viewer:
            window = viewer.main_window()
            viewer.wait_shown(os.fsdecode(self.first))
            harness.drop(window, os.fsdecode(self.latin))
            status = viewer.wait_rest("the dropped b\\xe9.skl",
                                      condition=lambda s: s.error or (s.shown and s.panorama == shown_as(self.latin)))
            self.assertFalse(status.error, "expected the dropped file to open, got the error %r" % status.error_text)

    def test_the_open_dialog_lists_and_opens_a_name_that_is_not_utf8(self):
        # A folder of two panoramas: a.skl, then b\xe9.skl, the last in the dialog's list.
        folder = os.fsencode(tempfile.mkdtemp(prefix="skylumen-names-dialog-"))
        self.addCleanup(shutil.rmtree, folder, True)
        first, latin = os.path.join(folder, b"a.skl"), os.path.join(folder, b"b\xe9.skl")
        shutil.copy(self.first, first)
        shutil.copy(self.first, latin)
        with Viewer(arguments_=[os.fsdecode(first)]) as viewer:
            window = viewer.main_window()
            viewer.wait_shown(os.fsdecode(first))
            # The dialog starts in that folder with its file list focused: End selects the last
            # file the panorama filter lets through, Return opens it.
            dialog = viewer.open_dialog(window)
            viewer.choose_in_dialog_with_keys(dialog, ["End"], os.path.basename(latin))
            status = viewer.wait_rest("the dialog's choice opened", condition=lambda s: not s.dialog and (
                s.error or (s.shown and s.panorama == shown_as(latin))))
            self.assertFalse(status.error, "expected the chosen file to open, got the error %r" % status.error_text)
            self.assertEqual(status.panorama, shown_as(latin), "expected the dialog to list and open b\\xe9.skl")


if __name__ == "__main__":
    harness.run_tests()
