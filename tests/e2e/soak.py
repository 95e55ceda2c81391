"""Soak session: drives one viewer on the test display with random input for a bounded time and
records its resident memory every second.

Actions, picked at random: clicks and drags with every button and modifier, wheel turns, F
(full screen), Ctrl+F1 with the dialog cancelled, loads of two alternating panoramas through
the dialog, and window resizes. The session fails when the viewer ends or shows an error box,
when its resident memory after the warm-up grows by more than 2 MiB, or when anything of it is
left in its temporary directory after it closes. Growth is judged at checks taken in one state
(windowed at one size, at rest after a load, the freed heap given back, as the viewer's status
file says), on resident memory without the window image's shared-memory segments (see
own_resident_kib). VmRSS of every second goes to a CSV file.

Usage (inside scripts/with-display.sh):
  python3 tests/e2e/soak.py --skylumen PATH --build-dir DIR [--seconds 60] [--seed 1] [--csv FILE]
"""

import argparse
import csv
import os
import random
import statistics
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import Viewer  # noqa: E402

# Not Alt: the window manager takes Alt with a button to move or resize the window.
MODIFIERS = [None, "shift", "ctrl", "ctrl+shift"]
# Memory is judged on samples taken in the same state (windowed, at this size), so that the
# size of the drawing buffers does not count as growth.
CHECK_SIZE = (829, 593)
ALLOWED_GROWTH_KIB = 2048


def memory_status(pid):
    """The memory fields of /proc/PID/status in KiB, or None when the process is gone."""
    fields = {}
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                name, _, value = line.partition(":")
                if value.strip().endswith("kB"):
                    fields[name] = int(value.split()[0])
    except FileNotFoundError:
        return None
    return fields


def resident_kib(pid):
    status = memory_status(pid)
    return status.get("VmRSS") if status else None


def own_resident_kib(pid):
    """Resident memory without the shared-memory segments of the window's image, which the
    display server reads: their size follows the window's (full screen or not) and the
    driver gives an old one back only when it next presents, so they come and go by
    megabytes without belonging to the session's growth."""
    status = memory_status(pid)
    return status["VmRSS"] - status.get("RssShmem", 0) if status else None


class MemoryRecorder(threading.Thread):
    """Samples the viewer's VmRSS once a second."""

    def __init__(self, pid):
        super().__init__(daemon=True)
        self.pid = pid
        self.samples = []  # (seconds since start, KiB)
        self.stopping = threading.Event()
        self.start_time = time.monotonic()

    def run(self):
        while not self.stopping.is_set():
            value = resident_kib(self.pid)
            if value is not None:
                self.samples.append((time.monotonic() - self.start_time, value))
            self.stopping.wait(1.0)


def resident_by_mapping(pid):
    """Resident KiB of each mapping, keyed by its start address and name, from /proc/PID/smaps."""
    mappings = {}
    key = None
    try:
        with open("/proc/%d/smaps" % pid) as smaps:
            for line in smaps:
                fields = line.split()
                if "-" in fields[0] and not fields[0].endswith(":"):
                    key = (fields[0].split("-")[0], fields[5] if len(fields) > 5 else "[anonymous]")
                elif fields[0] == "Rss:" and key is not None:
                    mappings[key] = mappings.get(key, 0) + int(fields[1])
    except FileNotFoundError:
        pass
    return mappings


def mapping_growth(before, after, limit=8):
    """The mappings whose resident memory changed most between two smaps readings."""
    changes = []
    for key in set(before) | set(after):
        change = after.get(key, 0) - before.get(key, 0)
        if change:
            changes.append((change, key))
    changes.sort(key=lambda item: -abs(item[0]))
    return ", ".join("%s %s %+d KiB" % (name, address, change) for change, (address, name) in changes[:limit])


def one_colour_jpeg(folder, name, colour):
    path = os.path.join(folder, name)
    harness.run(["convert", "-size", "128x128", "xc:rgb(%d,%d,%d)" % colour, "-quality", "90", path])
    with open(path, "rb") as file:
        data = file.read()
    os.remove(path)
    return data


def make_panoramas(folder):
    first = [one_colour_jpeg(folder, "f%d.jpg" % i, (40 * i, 200 - 30 * i, 90)) for i in range(6)]
    second = [one_colour_jpeg(folder, "s%d.jpg" % i, (200 - 30 * i, 90, 40 * i)) for i in range(6)]
    return (harness.write_panorama(os.path.join(folder, "a first.skl"), first),
            harness.write_panorama(os.path.join(folder, "b second.skl"), second))


def move(window, x, y):
    """Moves the pointer without waiting for the motion: xdotool's --sync never returns when the
    pointer already stands at the target."""
    left, top, _, _ = harness.window_geometry(window)
    harness.run(["xdotool", "mousemove", str(left + x), str(top + y)])


def press(window, x, y, button, kind):
    move(window, x, y)
    harness.run(["xdotool", kind, str(button)])


class Session:
    def __init__(self, viewer, panoramas, rng):
        self.viewer = viewer
        self.panoramas = panoramas
        self.rng = rng
        self.window = viewer.main_window()
        self.full_screen = False
        self.loads = 0
        self.counts = {}
        self.stopped_playing = 0
        self.tooltip_shown = False

    def size(self):
        _, _, width, height = harness.window_geometry(self.window)
        return width, height

    def point(self):
        width, height = self.size()
        # Not the close button in the top right corner.
        while True:
            x, y = self.rng.randrange(0, width), self.rng.randrange(0, height)
            if not (x > width - 40 and y < 40):
                return x, y

    def with_modifier(self, action):
        modifier = self.rng.choice(MODIFIERS)
        if modifier:
            harness.run(["xdotool", "keydown", modifier])
        try:
            action()
        finally:
            if modifier:
                harness.run(["xdotool", "keyup", modifier])

    def click(self):
        x, y = self.point()
        button = self.rng.choice([1, 1, 2, 3])
        self.with_modifier(lambda: press(self.window, x, y, button, "click"))

    def drag(self):
        button = self.rng.choice([1, 2, 3])

        def motion():
            x, y = self.point()
            press(self.window, x, y, button, "mousedown")
            for _ in range(self.rng.randrange(2, 8)):
                x, y = self.point()
                move(self.window, x, y)
            press(self.window, x, y, button, "mouseup")
        self.with_modifier(motion)

    def wheel(self):
        x, y = self.point()
        move(self.window, x, y)
        button = self.rng.choice([4, 5])
        harness.run(["xdotool", "click", "--repeat", str(self.rng.randrange(1, 6)), str(button)])

    def sync_full_screen(self):
        """A random click may land on the overlay's full-screen button: take the viewer's word
        for whether it is full screen."""
        status = self.viewer.status()
        if status is not None:
            self.full_screen = status.full_screen

    def toggle_full_screen(self):
        self.sync_full_screen()
        harness.key(self.window, "f")
        self.full_screen = not self.full_screen
        expected = self.full_screen
        self.viewer.wait_status(lambda s: s.full_screen == expected or s.dialog or s.error,
                                "full screen %s" % ("on" if expected else "off"))

    def cancel_open(self):
        self.viewer.cancel_open(self.window)

    def load(self):
        self.viewer.open_file(self.window, self.panoramas[self.loads % 2])
        self.loads += 1

    def resize(self):
        self.sync_full_screen()
        if self.full_screen:
            return
        size = (self.rng.randrange(300, 1100), self.rng.randrange(200, 850))
        harness.resize(self.window, *size)
        # The next action picks its point inside the window's size: wait until the window has
        # the new one, or a point picked inside the old, larger size misses the window.
        # A click just before may have switched to full screen, where the size is the screen's.
        self.viewer.wait_status(lambda s: (s.width, s.height) == size or s.dialog or s.error or s.full_screen,
                                "the viewer drawing at %dx%d" % size)

    def step(self):
        actions = [(self.click, 30), (self.drag, 25), (self.wheel, 15), (self.toggle_full_screen, 4),
                   (self.cancel_open, 3), (self.load, 10), (self.resize, 6)]
        action = self.rng.choices([a for a, _ in actions], [w for _, w in actions])[0]
        # Mouse presses, releases and wheel steps each count as one input; waiting until the
        # viewer has handled them (or opened a dialog) keeps the actions from piling up.
        clicks = {self.click: 2, self.drag: 2}.get(action, 0)
        before = self.viewer.input_count()
        action()
        if clicks:
            self.viewer.wait_status(lambda s: s.input >= before + clicks or s.dialog or s.error, "the input handled")
        self.counts[action.__name__] = self.counts.get(action.__name__, 0) + 1
        self.recover()

    def recover(self):
        """A random click may hit the bar's open button: its dialog is cancelled like Ctrl+F1's."""
        status = self.viewer.status()
        if status.dialog:
            self.viewer.cancel_dialog(self.viewer.open_dialog())
            status = self.viewer.status()
        if status.error or harness.find_windows(harness.ERROR_BOX_TITLE):
            raise AssertionError("an error box appeared (%s); output:\n%s" % (status.error_text, self.viewer.output()))
        if not self.viewer.running():
            raise AssertionError("the viewer ended (status %s); output:\n%s"
                                 % (self.viewer.process.returncode, self.viewer.output()))

    def show_tooltip(self):
        """Rests the pointer on the full-screen button until its tooltip is on screen, then moves
        it away. The first tooltip loads the overlay's font (a few MiB, once): shown before the
        first check, it is not taken for growth when a random pointer first rests on a button
        after the warm-up."""
        width, _ = self.size()
        harness.mouse_move(self.window, width - 46, 16)
        self.viewer.wait_status(lambda s: s.tooltip != "" or s.dialog or s.error, "a tooltip on screen")
        harness.mouse_move(self.window, width // 2, 200)
        self.viewer.wait_status(lambda s: s.tooltip == "" or s.dialog or s.error, "the tooltip gone")

    def normalise(self):
        """Windowed, at the check size, after a load of the next panorama, at rest: the fade-in
        has ended and the viewer has stood still long enough to give back what it freed. A
        tooltip has been shown by then (see show_tooltip)."""
        self.sync_full_screen()
        if self.full_screen:
            self.toggle_full_screen()
        self.resize_to(CHECK_SIZE)
        if not self.tooltip_shown:
            self.show_tooltip()
            self.recover()
            self.tooltip_shown = True
        self.load()
        self.recover()
        path = self.panoramas[(self.loads - 1) % 2]
        if self.viewer.status().playing:
            self.stop_playing()
        # The other panorama, decoded ahead, is held at every check alike.
        self.viewer.wait_status(lambda s: s.panorama == path and s.shown and s.faded_in and s.trimmed
                                and s.decoded_ahead == 6 and not s.prefetching
                                and (s.width, s.height) == CHECK_SIZE and not s.full_screen,
                                "%s shown at %dx%d, at rest with the freed heap given back and the other "
                                "panorama decoded ahead" % ((path,) + CHECK_SIZE))

    def resize_to(self, size):
        """Resizes the window and waits until the viewer draws at that size, at rest."""
        harness.resize(self.window, *size)
        self.viewer.wait_rest("the viewer at rest at %dx%d" % size, condition=lambda s: (s.width, s.height) == size)

    def stop_playing(self):
        """A random click may have hit the play button: the viewer then turns the view on every
        tick and never comes to rest. A resize brings an open bar back around the window centre,
        where its stop button is clicked; when the bar was folded, that click opens it around
        the click point instead, and the next round finds it at the centre."""
        for _ in range(3):
            width, height = CHECK_SIZE
            harness.resize(self.window, width - 40, height - 40)
            self.viewer.wait_status(lambda s: (s.width, s.height) == (width - 40, height - 40), "the smaller size")
            harness.resize(self.window, width, height)
            # Playing, the viewer is never at rest: wait for the overlay's buttons to stop moving.
            self.viewer.wait_status(lambda s: (s.width, s.height) == CHECK_SIZE and not s.animating,
                                    "the check size with the bar's buttons in place")
            # The stop button's centre, 80 pixels above the window centre (overlay y grows upwards).
            before = self.viewer.input_count()
            harness.click(self.window, width // 2, height - 1 - (height // 2 + 80))
            status = self.viewer.wait_status(lambda s: s.input >= before + 2 or s.dialog or s.error, "the click handled")
            self.recover()
            if not status.playing and not self.viewer.status().playing:
                self.stopped_playing += 1
                return
        raise AssertionError("the automatic rotation still plays after three clicks on the stop button")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--csv")
    parser.add_argument("--warm-up", type=float, default=None, help="seconds; default a quarter, at most 60")
    options, rest = parser.parse_known_args()
    sys.argv = [sys.argv[0]] + rest
    harness.parse_arguments()
    if not os.environ.get("DISPLAY"):
        sys.exit("no DISPLAY: run through scripts/with-display.sh")
    warm_up = options.warm_up if options.warm_up is not None else min(60.0, options.seconds / 4)
    rng = random.Random(options.seed)

    folder = tempfile.mkdtemp(prefix="skylumen-soak-")
    tmpdir = tempfile.mkdtemp(prefix="skylumen-soak-tmpdir-")
    panoramas = make_panoramas(folder)
    failures = []
    with Viewer(working_dir=folder, environment={"TMPDIR": tmpdir}) as viewer:
        session = Session(viewer, panoramas, rng)
        recorder = MemoryRecorder(viewer.process.pid)
        recorder.start()
        checks = []  # (seconds, KiB) in the normalised state
        maps = []  # resident memory by mapping at each check

        def record_check():
            checks.append((time.monotonic() - start, own_resident_kib(viewer.process.pid)))
            maps.append(resident_by_mapping(viewer.process.pid))

        start = time.monotonic()
        next_check = start + warm_up
        try:
            while time.monotonic() - start < options.seconds:
                session.step()
                if time.monotonic() >= next_check:
                    session.normalise()
                    record_check()
                    next_check = time.monotonic() + max(10.0, options.seconds / 12)
            session.normalise()
            record_check()
        except AssertionError as error:
            failures.append(str(error))
        recorder.stopping.set()
        recorder.join()
        if viewer.running():
            harness.key(session.window, "Escape")
            status = viewer.wait_exit()
            if status != 0:
                failures.append("the viewer exited with status %s" % status)
        else:
            failures.append("the viewer was not running at the end (status %s)" % viewer.process.returncode)

    left = []
    for root, directories, files in os.walk(tmpdir):
        left += [os.path.join(root, name) for name in directories + files]
    if left:
        failures.append("left in the temporary directory: %r" % left)

    samples = recorder.samples
    if options.csv:
        with open(options.csv, "w", newline="") as file:
            writer = csv.writer(file)
            writer.writerow(["seconds", "vmrss_kib"])
            writer.writerows([("%.1f" % t, kib) for t, kib in samples])
    after_warm_up = [kib for t, kib in samples if t >= warm_up]
    print("soak: %.0f s, seed %d, actions %s, loads %d" % (options.seconds, options.seed,
                                                          dict(sorted(session.counts.items())), session.loads))
    print("automatic rotation found running and stopped at %d of %d checks" % (session.stopped_playing, len(checks)))
    if samples:
        print("resident memory: first sample %d KiB, at the end of the warm-up %s KiB, last %d KiB, peak %d KiB"
              % (samples[0][1], after_warm_up[0] if after_warm_up else "-", samples[-1][1], max(k for _, k in samples)))
    print("resident memory without the window's shared image at the checks (windowed, %dx%d): %s" % (CHECK_SIZE + (
        ", ".join("%.0f s: %d KiB" % check for check in checks),)))
    if len(checks) >= 2:
        baseline = checks[0][1]
        growth = statistics.median([kib for _, kib in checks[-2:]]) - baseline if len(checks) > 2 else checks[-1][1] - baseline
        print("growth after the warm-up: %d KiB (allowed %d)" % (growth, ALLOWED_GROWTH_KIB))
        if len(maps) >= 2:
            print("mappings that changed most from the first check to the last: %s" % mapping_growth(maps[0], maps[-1]))
        if growth > ALLOWED_GROWTH_KIB:
            failures.append("resident memory grew by %d KiB after the warm-up" % growth)
    print("temporary directory after the end: %s" % ("empty" if not left else left))
    if failures:
        print("SOAK FAILED:\n" + "\n".join(failures))
        sys.exit(1)
    print("soak passed")


if __name__ == "__main__":
    main()
