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

Tests never wait for a fixed time. The viewer runs with SKYLUMEN_STATUS_FILE set and says
where it stands (see app/statusreport.h): Viewer.wait_status() and wait_rest() wait for those
facts, with timeouts generous enough that a slow, loaded machine is not a failure; a fault
still fails, with the expected fact and the last status seen. Screenshots show what the user
sees; the status only says when to look.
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

# Long enough for a loaded two-core machine; a real fault fails all the same, only later.
DEFAULT_TIMEOUT = 60.0
# How often a wait looks again.
POLL_INTERVAL = 0.05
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


def wait_until(condition, timeout=DEFAULT_TIMEOUT, interval=POLL_INTERVAL, what="condition", got=None):
    """Polls `condition` until it returns a true value, which is returned; fails after `timeout`
    with what was expected and, when `got` is given, what it returns at the end."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            message = "timed out after %.1f s: expected %s" % (timeout, what)
            if got is not None:
                message += ", got %s" % (got(),)
            raise AssertionError(message)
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


def cpu_share(pid, seconds, still=lambda: True):
    """The share of one core the process uses over the next `seconds` of wall time (0 when it
    is gone). `still` is asked on every poll; the measurement fails when it turns false (the
    process was meant to stay in one state)."""
    before, started = cpu_seconds(pid), time.monotonic()
    wait_until(lambda: time.monotonic() - started >= seconds, timeout=seconds + DEFAULT_TIMEOUT,
               what="the end of the measurement")
    if not still():
        raise AssertionError("the state changed during the CPU measurement")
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
        time.sleep(POLL_INTERVAL)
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


def focused_window():
    result = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True, timeout=DEFAULT_TIMEOUT)
    return int(result.stdout.strip()) if result.returncode == 0 and result.stdout.strip().isdigit() else None


def press_in(window, name, timeout=DEFAULT_TIMEOUT):
    """Presses and releases the key once `window` has the keyboard focus, as a person presses a
    key once they see the window active."""
    focus_and_wait(window, timeout)
    run(["xdotool", "key", name])


def dialog_selection(window):
    """The name (bytes) of the file selected in the open dialog `window`, b"" for none."""
    text = run(["xprop", "-id", str(window), "-f", "_SKYLUMEN_SELECTION", "8x", " $0+", "_SKYLUMEN_SELECTION"],
               check=False)
    if "not found" in text or "no such atom" in text or " " not in text.strip():
        return b""
    values = text.strip().split(" ", 1)[1].replace(",", " ").split()
    return bytes(int(value, 16) for value in values if value.startswith("0x"))


def focus_and_wait(window, timeout=DEFAULT_TIMEOUT):
    """Gives the window the keyboard focus and waits until the display says it has it."""
    def has_focus():
        if focused_window() == window:
            return True
        focus(window)
        return focused_window() == window
    wait_until(has_focus, timeout, what="the keyboard focus on window %d" % window, got=focused_window)


class Clipboard:
    """Offers a text on the display's CLIPBOARD for exactly one paste, so that text with letters
    beyond ASCII reaches a program without going through the key map. xclip serves two requests
    (-loops 2): the first is the harness's own read, which proves that xclip owns the clipboard
    before anything is pasted; done() tells whether the paste has taken the text."""

    def __init__(self, text, timeout=DEFAULT_TIMEOUT):
        self.process = subprocess.Popen(["xclip", "-selection", "clipboard", "-quiet", "-loops", "2", "-in"],
                                        stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.process.stdin.write(text.encode("utf-8"))
        self.process.stdin.close()
        got = [None]

        def offered():
            if self.process.poll() is not None:
                raise AssertionError("xclip ended with %d before the text was offered" % self.process.returncode)
            result = subprocess.run(["xclip", "-selection", "clipboard", "-out"], capture_output=True, timeout=timeout)
            got[0] = result.stdout.decode("utf-8", "replace")
            return result.returncode == 0 and got[0] == text
        wait_until(offered, timeout, what="the clipboard to offer %r" % text, got=lambda: repr(got[0]))

    def done(self):
        if self.process.poll() is None:
            return False
        if self.process.returncode != 0:
            raise AssertionError("xclip failed with %d: %s" % (self.process.returncode,
                                                              self.process.stderr.read().decode("utf-8", "replace")))
        return True

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(timeout=DEFAULT_TIMEOUT)
        self.process.stderr.close()


def key(window, *keys):
    """Presses and releases keys (xdotool names: "f", "Escape", "ctrl+F1") once the window has the
    keyboard focus (None: wherever the focus is, for a window the caller already focused)."""
    if window is not None:
        focus_and_wait(window)
    run(["xdotool", "key", "--delay", "30"] + list(keys))


def key_down(window, name):
    if window is not None:
        focus_and_wait(window)
    run(["xdotool", "keydown", name])


def key_up(window, name):
    if window is not None:
        focus_and_wait(window)
    run(["xdotool", "keyup", name])


def xlib_python():
    """A Python interpreter that has python3-xlib, for helpers such as xdnd_drop.py: this one,
    or the system's when this one is another installation."""
    for candidate in (sys.executable, "/usr/bin/python3"):
        if candidate and subprocess.run([candidate, "-c", "import Xlib"], capture_output=True).returncode == 0:
            return candidate
    raise AssertionError("expected a Python with the Xlib module (Debian package python3-xlib), found none")


def drop(window, *paths):
    """Drops files or folders on the window through the XDND protocol (tests/e2e/xdnd_drop.py)."""
    helper = os.path.join(os.path.dirname(os.path.abspath(__file__)), "xdnd_drop.py")
    run([xlib_python(), helper, str(window)] + list(paths))


def type_text(text):
    run(["xdotool", "type", "--delay", "20", text])


def pointer_position():
    """(x, y) of the pointer on the screen."""
    location = run(["xdotool", "getmouselocation"])
    return int(re.search(r"x:(-?\d+)", location).group(1)), int(re.search(r"y:(-?\d+)", location).group(1))


def mouse_move(window, x, y):
    """Moves the pointer to (x, y) of the window's client area (or of the screen when window is None)."""
    if window is not None:
        left, top, _, _ = window_geometry(window)
        x, y = left + x, top + y
    # `mousemove --sync` waits for the pointer to move, and gives up only after 15 seconds when
    # it is already there: a press or release where the pointer stands moves nothing.
    if pointer_position() == (x, y):
        return
    run(["xdotool", "mousemove", "--sync", str(x), str(y)])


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


class Status:
    """One reading of the viewer's status file: numbers as int, angles as float (None before
    the camera exists), flags as bool, the rest as text."""

    NUMBERS = ("sequence", "frames", "input", "opened_faces", "decoded_ahead", "prefetched", "width", "height")
    ANGLES = ("fov", "heading", "elevation")
    FLAGS = ("shown", "faded_in", "at_rest", "trimmed", "playing", "animating", "opening", "chains", "prefetching", "dialog", "error",
             "full_screen")

    def __init__(self, text):
        self.fields = {}
        for line in text.splitlines():
            name, _, value = line.partition("=")
            if name in self.NUMBERS:
                value = int(value)
            elif name in self.ANGLES:
                value = float(value) if value else None
            elif name in self.FLAGS:
                value = value == "1"
            else:
                value = re.sub(r"\\(.)", lambda m: {"n": "\n", "r": "\r"}.get(m.group(1), m.group(1)), value)
            self.fields[name] = value
        missing = [name for name in self.NUMBERS + self.ANGLES + self.FLAGS if name not in self.fields]
        if missing:
            raise AssertionError("the status file lacks %s: %r" % (", ".join(missing), text))

    def __getattr__(self, name):
        try:
            return self.__dict__["fields"][name]
        except KeyError:
            raise AttributeError(name)

    def __repr__(self):
        return " ".join("%s=%s" % (name, int(value) if isinstance(value, bool) else value)
                        for name, value in self.fields.items())


class Viewer:
    """The real viewer in its own process group, started in `working_dir`.

    Used as a context manager: the process is killed when the block ends while it still runs,
    so a failing test never leaves it behind. Its standard output and error are kept in files
    (see output()); it reports its state in a status file of its own (see status())."""

    def __init__(self, program=None, working_dir=None, environment=None, arguments_=None):
        self.program = program or arguments().skylumen
        self.arguments = list(arguments_ or [])
        self.working_dir = working_dir or tempfile.mkdtemp(prefix="skylumen-e2e-")
        self.status_path = os.path.join(tempfile.mkdtemp(prefix="skylumen-status-"), "status")
        self.environment = dict(os.environ)
        self.environment.update(environment or {})
        self.environment["SKYLUMEN_STATUS_FILE"] = self.status_path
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
        self.process = subprocess.Popen([self.program] + self.arguments, cwd=self.working_dir, env=self.environment,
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

    # ------------------------------------------------------------ status

    def status(self):
        """The viewer's status now, or None before it first wrote one."""
        try:
            with open(self.status_path, encoding="utf-8") as file:
                return Status(file.read())
        except FileNotFoundError:
            return None

    def wait_status(self, condition, what, timeout=DEFAULT_TIMEOUT):
        """Waits until the status satisfies `condition` and returns it. Fails when the time is
        up or the viewer ends first, saying what was expected and the last status seen."""
        seen = [None]

        def reached():
            ended = not self.running()
            seen[0] = self.status()
            if seen[0] is not None and condition(seen[0]):
                return seen[0]
            if ended:
                raise AssertionError("expected %s, but the viewer ended with %s; last status: %s; output:\n%s"
                                     % (what, self.process.returncode, seen[0], self.output()))
            return None
        return wait_until(reached, timeout, what=what, got=lambda: "status %s" % (seen[0],))

    def wait_rest(self, what="the viewer at rest", input_at_least=0, timeout=DEFAULT_TIMEOUT, condition=None):
        """Waits until the viewer has handled at least `input_at_least` input events and is at
        rest (the frame on screen is current and nothing moves), and `condition` holds."""
        return self.wait_status(lambda s: s.input >= input_at_least and s.at_rest and (condition is None or condition(s)),
                                what, timeout)

    def input_count(self):
        status = self.status()
        return status.input if status else 0

    def wait_shown(self, path=None, timeout=DEFAULT_TIMEOUT):
        """Waits until a panorama (the one opened from `path`, when given) is shown, faded in
        and at rest."""
        what = "the panorama %s shown, faded in and at rest" % (path or "")
        return self.wait_status(lambda s: s.shown and s.faded_in and s.at_rest and (path is None or s.panorama == path),
                                what, timeout)

    def still(self, window, what):
        """Two screenshots of the window at rest with no frame drawn and no input between them:
        the first, for checks of a still picture. Fails when they differ."""
        before = self.wait_rest(what)
        first = screenshot()
        second = screenshot()
        after = self.status()
        # Only a drawn frame or handled input can change the picture; the heap given back at rest
        # (`trimmed`) changes the status without touching it.
        if (after.frames, after.input, after.at_rest) != (before.frames, before.input, True):
            raise AssertionError("%s: expected no frame and no input between the two screenshots, got status %s "
                                 "then %s" % (what, before, after))
        left, top, width, height = window_geometry(window)
        if first.region(left, top, width, height, 3) != second.region(left, top, width, height, 3):
            raise AssertionError("%s: expected the same picture twice at rest, got two different ones" % what)
        return first

    # ------------------------------------------------------------ windows

    def window(self, title_pattern, timeout=DEFAULT_TIMEOUT):
        """The first window whose title matches the regular expression, waiting for it."""
        def found():
            if not self.running() and title_pattern != ERROR_BOX_TITLE:
                raise AssertionError("the viewer exited with %s before its window %r appeared; output:\n%s"
                                     % (self.process.returncode, title_pattern, self.output()))
            windows = find_windows(title_pattern)
            return windows[0] if windows else None
        return wait_until(found, timeout, what="a window titled %r" % title_pattern,
                          got=lambda: "the shown windows %r; status %s" % (
                              [title for window, title in list_windows() if is_viewable(window)], self.status()))

    def main_window(self, timeout=DEFAULT_TIMEOUT):
        """The main window, once its first frame was drawn."""
        window = self.window(MAIN_WINDOW_TITLE, timeout)
        self.wait_status(lambda s: s.frames >= 1, "the first frame drawn", timeout)
        return window

    def error_box(self, timeout=DEFAULT_TIMEOUT):
        self.wait_status(lambda s: s.error, "an error box open", timeout)
        return self.window(ERROR_BOX_TITLE, timeout)

    def dismiss_error_box(self, timeout=DEFAULT_TIMEOUT):
        """Waits for the error box, closes it with Return, and waits until the viewer says it
        is closed and the window is gone. Returns the box's text."""
        box = self.error_box(timeout)
        text = self.status().error_text
        press_in(box, "Return", timeout)
        self.wait_status(lambda s: not s.error, "the error box closed", timeout)
        wait_until(lambda: box not in find_windows(ERROR_BOX_TITLE), timeout, what="the error box's window gone")
        return text

    def open_dialog(self, window=None, timeout=DEFAULT_TIMEOUT):
        """Runs the open command with Ctrl+F1 (window given) or waits for the dialog another
        action opened, and returns the dialog's window once it has the keyboard focus."""
        if window is not None:
            key(window, "ctrl+F1")
        self.wait_status(lambda s: s.dialog, "the open dialog running", timeout)
        dialog = self.window(OPEN_DIALOG_TITLE, timeout)
        focus_and_wait(dialog, timeout)
        return dialog

    def choose_in_dialog(self, dialog, path, typed=False, timeout=DEFAULT_TIMEOUT):
        """Chooses `path` in the open dialog: Ctrl+L opens the location entry, the path goes in
        (pasted from the clipboard, or typed key by key as a user would when `typed`; only a
        plain ASCII path can be typed reliably), Return answers. Waits until the dialog ended."""
        if typed and not all(32 <= ord(c) < 127 for c in path):
            raise ValueError("only a plain ASCII path can be typed: %r" % path)

        focus_and_wait(dialog, timeout)
        key(None, "ctrl+l")
        if typed:
            type_text(path)
        else:
            clipboard = Clipboard(path)
            try:
                key(None, "ctrl+v")
                # The location entry has the text once the single paste was served.
                wait_until(clipboard.done, timeout, what="the dialog to paste the path")
            finally:
                clipboard.close()
        press_in(dialog, "Return", timeout)
        self.wait_status(lambda s: not s.dialog, "the open dialog ended", timeout)
        self._wait_dialog_gone(dialog, timeout)

    def choose_in_dialog_with_keys(self, dialog, keys, expected, timeout=DEFAULT_TIMEOUT):
        """Chooses in the open dialog by keys pressed in its file list, which has the focus when it
        opens ("End": the last file listed), then Return. For a name that cannot be pasted as text
        (one that is not UTF-8). The keys go once the list has loaded (the dialog selects its first
        file then), and Return once the file named `expected` (bytes) is selected: the dialog
        says what is selected in its window's property _SKYLUMEN_SELECTION. Waits until the
        dialog ended."""
        wait_until(lambda: dialog_selection(dialog), timeout, what="the dialog's list loaded, a file selected")
        for name in keys:
            press_in(dialog, name, timeout)
        wait_until(lambda: dialog_selection(dialog) == expected, timeout, what="%r selected in the dialog" % expected,
                   got=lambda: dialog_selection(dialog))
        press_in(dialog, "Return", timeout)
        self.wait_status(lambda s: not s.dialog, "the open dialog ended", timeout)
        self._wait_dialog_gone(dialog, timeout)

    def _wait_dialog_gone(self, dialog, timeout):
        """The viewer hears the answer before the dialog program's window is unmapped: until it
        is, a click meant for the viewer may land on it."""
        wait_until(lambda: dialog not in find_windows(OPEN_DIALOG_TITLE), timeout, what="the open dialog's window gone")

    def open_file(self, window, path, typed=False, timeout=DEFAULT_TIMEOUT):
        """Runs the open command with Ctrl+F1 and chooses `path` in the dialog."""
        dialog = self.open_dialog(window, timeout)
        self.choose_in_dialog(dialog, path, typed, timeout)

    def cancel_dialog(self, dialog, timeout=DEFAULT_TIMEOUT):
        press_in(dialog, "Escape", timeout)
        self.wait_status(lambda s: not s.dialog, "the open dialog cancelled", timeout)
        self._wait_dialog_gone(dialog, timeout)

    def cancel_open(self, window, timeout=DEFAULT_TIMEOUT):
        self.cancel_dialog(self.open_dialog(window, timeout), timeout)
