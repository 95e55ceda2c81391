"""End-to-end harness: runs the real viewer on the test display and drives it like a person.

The tests run inside scripts/with-display.sh, which provides $DISPLAY with a window manager.
Everything here has a timeout, and a viewer that is still running when a test ends is killed.

Typical use:

    from harness import Viewer, parse_arguments, run_tests
    with Viewer(SKYLUMEN, working_dir) as viewer:
        window = viewer.main_window()
        viewer.key(window, "Escape")
        assert viewer.wait_exit() == 0

Windows are found by their title through `xwininfo -root -tree`: this xdotool version cannot
match titles that are stored as UTF-8 text (`xdotool search --name` finds nothing there).
"""

import argparse
import os
import re
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest

DEFAULT_TIMEOUT = 20.0
TITLE = "Skylumen 2.0"
# The caption of the main window: the design caption or the caption after a load.
MAIN_WINDOW_TITLE = r"^Skylumen 2\.0( - |\s*\[)"
# The error box carries the application title alone.
ERROR_BOX_TITLE = r"^Skylumen 2\.0$"
OPEN_DIALOG_TITLE = r"^Open$"

_arguments = None


def parse_arguments():
    """Reads --skylumen PATH and --build-dir DIR; the rest is left for unittest."""
    global _arguments
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--skylumen", required=True)
    parser.add_argument("--build-dir", required=True)
    _arguments, rest = parser.parse_known_args()
    # The viewer runs in other working directories: keep the paths absolute.
    _arguments.skylumen = os.path.abspath(_arguments.skylumen)
    _arguments.build_dir = os.path.abspath(_arguments.build_dir)
    return _arguments, [sys.argv[0]] + rest


def arguments():
    if _arguments is None:
        parse_arguments()
    return _arguments


def run_tests():
    """Runs the unittest cases of the calling script with the harness's arguments removed."""
    _, rest = parse_arguments()
    if not os.environ.get("DISPLAY"):
        print("no DISPLAY: run through scripts/with-display.sh", file=sys.stderr)
        sys.exit(1)
    unittest.main(argv=rest, verbosity=2)


def run(command, timeout=DEFAULT_TIMEOUT, check=True):
    """Runs a helper program and returns its standard output as text."""
    result = subprocess.run(command, capture_output=True, text=True, timeout=timeout)
    if check and result.returncode != 0:
        raise AssertionError("%s failed with %d: %s" % (" ".join(command), result.returncode, result.stderr.strip()))
    return result.stdout


def wait_until(condition, timeout=DEFAULT_TIMEOUT, interval=0.1, what="condition"):
    """Polls `condition` until it returns a true value, which is returned; fails after `timeout`."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


# ---------------------------------------------------------------- windows

_TREE_LINE = re.compile(r'^\s*(0x[0-9a-f]+) "((?:[^"\\]|\\.)*)":')


def cpu_seconds(pid):
    """User and system time of all the process's threads, or None when it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            fields = stat.read().rpartition(")")[2].split()
    except FileNotFoundError:
        return None
    # Fields 14 and 15 of the line; the split starts at field 3, the one after the name.
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def cpu_share(pid, seconds):
    """The share of one core the process uses over the next `seconds` (0 when it is gone)."""
    before, started = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    after = cpu_seconds(pid)
    if before is None or after is None:
        return 0.0
    return (after - before) / (time.monotonic() - started)


def list_windows():
    """(id, title) of every named window on the display."""
    # A window that goes away while the tree is read makes xwininfo fail: read it again.
    for attempt in range(10):
        result = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True, timeout=DEFAULT_TIMEOUT)
        if result.returncode == 0:
            break
        time.sleep(0.05)
    else:
        raise AssertionError("xwininfo -root -tree keeps failing: %s" % result.stderr.strip())
    windows = []
    for line in result.stdout.splitlines():
        match = _TREE_LINE.match(line)
        if match:
            windows.append((int(match.group(1), 16), match.group(2)))
    return windows


def is_viewable(window):
    """Whether the window is mapped and shown: a hidden window (the open dialog between its
    runs) keeps its title."""
    result = subprocess.run(["xwininfo", "-id", str(window)], capture_output=True, text=True, timeout=DEFAULT_TIMEOUT)
    return result.returncode == 0 and "IsViewable" in result.stdout


def find_windows(title_pattern):
    """The shown windows whose title matches."""
    return [window for window, title in list_windows() if re.search(title_pattern, title) and is_viewable(window)]


def window_title(window):
    return run(["xdotool", "getwindowname", str(window)]).rstrip("\n")


def window_geometry(window):
    """(x, y, width, height) of the window's client area on the screen. Read with xwininfo:
    xdotool counts the frame's offset twice under a reparenting window manager."""
    info = run(["xwininfo", "-id", str(window)])
    def field(name):
        return int(re.search(name + r":\s*(-?\d+)", info).group(1))
    return field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")


def window_depth(window):
    """The bit depth of the window's visual."""
    match = re.search(r"Depth:\s*(\d+)", run(["xwininfo", "-id", str(window)]))
    return int(match.group(1))


def screen_size():
    match = re.search(r"dimensions:\s*(\d+)x(\d+)", run(["xdpyinfo"]) if _has("xdpyinfo") else "")
    if match:
        return int(match.group(1)), int(match.group(2))
    shot = screenshot()
    return shot.width, shot.height


def _has(program):
    return any(os.access(os.path.join(folder, program), os.X_OK) for folder in os.environ.get("PATH", "").split(":"))


def set_desktop_color(hex_color):
    """Paints the desktop (root window) in one colour, e.g. "#3060a0"."""
    run(["xsetroot", "-solid", hex_color])


def focus(window):
    run(["xdotool", "windowactivate", "--sync", str(window)], check=False)
    run(["xdotool", "windowfocus", "--sync", str(window)], check=False)


def key(window, *keys):
    """Presses and releases keys (xdotool names: "f", "Escape", "ctrl+F1") with the window focused."""
    if window is not None:
        focus(window)
    run(["xdotool", "key", "--delay", "30"] + list(keys))


def key_down(window, name):
    if window is not None:
        focus(window)
    run(["xdotool", "keydown", name])


def key_up(window, name):
    if window is not None:
        focus(window)
    run(["xdotool", "keyup", name])


def type_text(text):
    run(["xdotool", "type", "--delay", "20", text])


def mouse_move(window, x, y):
    """Moves the pointer to (x, y) of the window's client area (or of the screen when window is None)."""
    if window is None:
        run(["xdotool", "mousemove", "--sync", str(x), str(y)])
    else:
        left, top, _, _ = window_geometry(window)
        run(["xdotool", "mousemove", "--sync", str(left + x), str(top + y)])


def click(window, x, y, button=1):
    mouse_move(window, x, y)
    run(["xdotool", "click", str(button)])


def mouse_down(window, x, y, button=1):
    mouse_move(window, x, y)
    run(["xdotool", "mousedown", str(button)])


def mouse_up(window, x, y, button=1):
    mouse_move(window, x, y)
    run(["xdotool", "mouseup", str(button)])


def resize(window, width, height):
    run(["xdotool", "windowsize", str(window), str(width), str(height)])


# ---------------------------------------------------------------- screenshots


class Image:
    """An RGB picture of the screen: pixel(x, y) -> (r, g, b)."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def pixel(self, x, y):
        offset = (y * self.width + x) * 3
        return tuple(self.data[offset:offset + 3])

    def region(self, left, top, width, height, step=1):
        """The pixels of a rectangle (clipped to the screen), sampled every `step` pixels."""
        pixels = []
        for y in range(max(0, top), min(self.height, top + height), step):
            for x in range(max(0, left), min(self.width, left + width), step):
                pixels.append(self.pixel(x, y))
        return pixels



def parse_ppm(data):
    """Parses a binary PPM (P6, 8 bits) into an Image."""
    fields, position = [], 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position) + 1
            continue
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise AssertionError("not an 8-bit binary PPM: %r" % fields)
    width, height = int(fields[1]), int(fields[2])
    position += 1
    return Image(width, height, data[position:position + width * height * 3])


def screenshot(save_as=None):
    """The whole screen as an Image; also written to `save_as` (any format import knows) when given."""
    data = subprocess.run(["import", "-silent", "-window", "root", "-depth", "8", "ppm:-"], capture_output=True,
                          timeout=DEFAULT_TIMEOUT, check=True).stdout
    if save_as:
        run(["import", "-silent", "-window", "root", save_as])
    return parse_ppm(data)


def window_pixels(window, shot=None, step=4, margin=0):
    """Pixels of the window's client area in a screenshot, sampled every `step` pixels."""
    shot = shot or screenshot()
    left, top, width, height = window_geometry(window)
    return shot.region(left + margin, top + margin, width - 2 * margin, height - 2 * margin, step)


def fraction(pixels, predicate):
    """The share of `pixels` for which `predicate` holds."""
    return sum(1 for p in pixels if predicate(p)) / max(1, len(pixels))


def close_to(color, reference, tolerance=12):
    return all(abs(a - b) <= tolerance for a, b in zip(color, reference))


# ---------------------------------------------------------------- panorama files


def write_panorama(path, faces):
    """Writes a panorama file: six little-endian signed 32-bit sizes, then the six images."""
    if len(faces) != 6:
        raise ValueError("a panorama has six faces, got %d" % len(faces))
    with open(path, "wb") as file:
        file.write(struct.pack("<6i", *[len(face) for face in faces]))
        for face in faces:
            file.write(face)
    return path


def make_panorama(path, size=64):
    """Writes the synthetic demonstration panorama with faces of size x size pixels, through the
    build's own `skl` tool."""
    tool = os.path.join(arguments().build_dir, "skl")
    if not os.access(tool, os.X_OK):
        raise AssertionError("the panorama tool %s is not built" % tool)
    run([tool, "demo", "-o", path, "--size", str(size)], timeout=120)
    return path


# ---------------------------------------------------------------- the viewer


class Viewer:
    """The real viewer in its own process group, started in `working_dir`.

    Used as a context manager: the process is killed when the block ends while it still runs,
    so a failing test never leaves it behind. Its standard output and error are kept in files
    (see output())."""

    def __init__(self, program=None, working_dir=None, environment=None):
        self.program = program or arguments().skylumen
        self.working_dir = working_dir or tempfile.mkdtemp(prefix="skylumen-e2e-")
        self.environment = dict(os.environ)
        self.environment.update(environment or {})
        self.process = None
        self._log = tempfile.TemporaryFile()

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, kind, value, trace):
        self.kill()
        self._log.close()
        return False

    def start(self):
        self.process = subprocess.Popen([self.program], cwd=self.working_dir, env=self.environment,
                                        stdout=self._log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                        start_new_session=True)
        return self

    def running(self):
        return self.process is not None and self.process.poll() is None

    def kill(self):
        if self.running():
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.process.wait(timeout=DEFAULT_TIMEOUT)

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        """The exit status; fails (and kills the viewer) when it does not exit in time."""
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise AssertionError("the viewer did not exit within %.1f s; output:\n%s" % (timeout, self.output()))

    def output(self):
        """Everything the viewer wrote to standard output and error so far."""
        self._log.flush()
        self._log.seek(0)
        return self._log.read().decode("utf-8", "replace")

    def window(self, title_pattern, timeout=DEFAULT_TIMEOUT):
        """The first window whose title matches the regular expression, waiting for it."""
        def found():
            if not self.running() and title_pattern != ERROR_BOX_TITLE:
                raise AssertionError("the viewer exited with %s before its window %r appeared; output:\n%s"
                                     % (self.process.returncode, title_pattern, self.output()))
            windows = find_windows(title_pattern)
            return windows[0] if windows else None
        return wait_until(found, timeout, what="a window titled %r" % title_pattern)

    def main_window(self, timeout=DEFAULT_TIMEOUT):
        """The main window, after a short pause for its first frames."""
        window = self.window(MAIN_WINDOW_TITLE, timeout)
        time.sleep(0.3)
        return window

    def error_box(self, timeout=DEFAULT_TIMEOUT):
        return self.window(ERROR_BOX_TITLE, timeout)

    def dismiss_error_box(self, timeout=DEFAULT_TIMEOUT):
        """Waits for the error box, closes it with Return, and waits until it is gone."""
        box = self.error_box(timeout)
        key(box, "Return")
        wait_until(lambda: box not in find_windows(ERROR_BOX_TITLE), timeout, what="the error box to close")
        return box

    def open_file(self, window, path, timeout=DEFAULT_TIMEOUT):
        """Runs the open command with Ctrl+F1 and chooses `path` in the dialog (Ctrl+L, the
        path, Return)."""
        key(window, "ctrl+F1")
        dialog = self.window(OPEN_DIALOG_TITLE, timeout)

        def choose():
            focus(dialog)
            key(None, "ctrl+l")
            type_text(path)
            time.sleep(0.2)
            key(None, "Return")
        self.answer_dialog_until_closed(dialog, choose, timeout)

    def answer_dialog_until_closed(self, dialog, answer, timeout):
        """Answers the dialog and waits for it to close. Keys typed into a dialog that has just
        appeared on the virtual display are now and then lost before it takes the focus: the
        answer is given again, up to three times, before the wait counts as a failure."""
        for attempt in range(3):
            time.sleep(0.5)
            answer()
            try:
                wait_until(lambda: dialog not in find_windows(OPEN_DIALOG_TITLE), timeout / 3,
                           what="the open dialog to close")
                return
            except AssertionError:
                if attempt == 2:
                    raise

    def cancel_open(self, window, timeout=DEFAULT_TIMEOUT):
        key(window, "ctrl+F1")
        dialog = self.window(OPEN_DIALOG_TITLE, timeout)
        self.answer_dialog_until_closed(dialog, lambda: key(dialog, "Escape"), timeout)
