"""Without a usable display the viewer says so on standard error and ends with status 1 at once,
instead of running with no window."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

# Generous: a failing start takes well under a second, but a busy machine is not a fault.
EXIT_TIMEOUT = 60.0


class NoDisplayTest(unittest.TestCase):
    def run_viewer(self, display):
        environment = dict(os.environ)
        environment.pop("WAYLAND_DISPLAY", None)
        environment.pop("SDL_VIDEODRIVER", None)
        if display is None:
            environment.pop("DISPLAY", None)
        else:
            environment["DISPLAY"] = display
        with tempfile.TemporaryDirectory() as directory:
            try:
                return subprocess.run([harness.arguments().skylumen], cwd=directory, env=environment,
                                      capture_output=True, text=True, timeout=EXIT_TIMEOUT)
            except subprocess.TimeoutExpired:
                self.fail("expected the viewer to end without a display, got it still running after %d s"
                          % EXIT_TIMEOUT)

    def test_no_usable_display_ends_with_the_reason(self):
        cases = [
            (None, "Cannot open the display (DISPLAY is not set)"),
            (":4093", 'Cannot open the display ":4093"'),
            ("no-such-host.invalid:0", 'Cannot open the display "no-such-host.invalid:0"'),
        ]
        for display, expected in cases:
            with self.subTest(display=display):
                result = self.run_viewer(display)
                self.assertEqual(result.returncode, 1,
                                 "expected status 1, got %d; standard error: %r" % (result.returncode, result.stderr))
                self.assertIn(expected, result.stderr,
                              "expected %r on standard error, got %r" % (expected, result.stderr))


if __name__ == "__main__":
    harness.run_tests()
