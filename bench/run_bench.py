#!/usr/bin/env python3
"""Runs the benchmarks of a build made with -DSKYLUMEN_BENCH=ON and prints every figure with
its ratio to its floor. Needs a display (scripts/bench.sh provides one).

Figures (each a ratio measured side by side in one run; goals in brackets):
  open   loadPanorama of six faces (decoded on every core, uploaded as they come)
         / decode + glTexImage2D of the same JPEGs on one thread               [<= 0.70]
  chain  loadPanorama of mipmapped faces (base levels; chains come after the first frame)
         / the same with one bilinear level                                [<= 1.15]
  next   loadPanorama of a panorama whose faces were decoded ahead (a step to the next one of
         the folder) / loadPanorama of the same file cold                    [<= 0.35]
         and the pixels held meanwhile
  start  exec of skylumen to its first swapped panorama frame / the minimal program  [<= 1.00]
  frame  one frame with panorama and overlay / six textured quads             [<= 1.10]
  idle   CPU of the viewer at rest over 10 s, skipping frames and drawing every tick [< 1 %]
  thumbnail  `skl thumbnail -s 256` of six 2048-pixel faces, in seconds [<= 0.15 s], and its
         time / `skl render` of the same view at the same size (256x256, fov 90)   [<= 0.20]
  bigthumbnail  `skl thumbnail -s 256` of a 16384 x 8192 JPEG picture / of a 4096 x 2048 one,
         run alternately                                                       [<= 3.00]
         and the peak resident memory of the 16384 one                         [< 200 MiB]
  memory peak resident memory with 2048-pixel faces / the minimal program     [<= 1.15]
  picture  opening a 360° picture (4096 x 2048 and 11904 x 5952 JPEGs) to its first frame at
         full resolution / decoding the whole JPEG on one thread + one glTexImage2D   [<= 1.00]
         the coarse first view of the 11904 one / its full open                       [<= 0.25]
         peak memory of that open / the decoded picture + its texture                 [<= 1.50]
  filter one view at fov 120, 829 x 593, 2048-pixel faces: PSNR against the view drawn 4 times
         larger and box-filtered down, and the change when it turns by 0.1 degree, for bilinear
         filtering of one level and for the viewer's trilinear mip chain at LOD biases -1, -0.5
         and 0 (the viewer's filtering must be sharper: PSNR higher, change lower)

Every ratio is printed with its spread: the coefficient of variation of the two figures over the
repetitions, combined (+-%). A ratio whose distance from its goal is within that spread is
not settled by one run.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

EXIT_HOOK = "SKYLUMEN_EXIT_AFTER_FIRST_PANORAMA_FRAME"
# The widths of the 360° pictures opened (each twice as wide as high): a phone's and a current
# 360° camera's (about 71 megapixels).
PICTURE_WIDTHS = (4096, 11904)
# The widths of the pictures whose 256-pixel thumbnails are compared (the second made from the
# first by vips, each pixel four times across and down).
THUMBNAIL_PICTURE_WIDTHS = (4096, 16384)
# The minimum time of every in-process benchmark, as the benchmarks' names carry it.
MIN_TIME = "min_time:1.000"
results = []


def report(name, value, floor, unit, goal, spread):
    """One ratio against its goal; `spread` is the ratio's relative spread (see ratio_spread)."""
    ratio = value / floor if floor else float("inf")
    verdict = "met" if ratio <= goal else "MISSED"
    line = "%-22s viewer %9.2f %-3s floor %9.2f %-3s ratio %5.3f +-%4.1f%% (goal <= %.2f: %s)" % (
        name, value, unit, floor, unit, ratio, spread * 100, goal, verdict)
    print(line, flush=True)
    results.append(line)


def ratio_spread(*spreads):
    """The relative spread of a ratio of figures with these relative spreads (coefficients of
    variation over the repetitions), as independent errors add."""
    return sum(spread * spread for spread in spreads) ** 0.5


def relative_spread(values):
    """The coefficient of variation of repeated measurements: standard deviation / mean."""
    return statistics.stdev(values) / statistics.mean(values) if len(values) > 1 and statistics.mean(values) else 0.0


def run_google_benchmark(program, data, repetitions, pattern=None):
    """The median real time of every benchmark (of those whose names match `pattern`, all when it
    is None), its coefficient of variation over the repetitions (and each counter's, under
    NAME:COUNTER), and its counters (from the median's entry)."""
    output = subprocess.run(
        [program, "--benchmark_repetitions=%d" % repetitions, "--benchmark_enable_random_interleaving=true",
         "--benchmark_report_aggregates_only=true", "--benchmark_format=json"] +
        (["--benchmark_filter=" + pattern] if pattern else ["--benchmark_filter=-Picture"]),
        env=dict(os.environ, SKYLUMEN_BENCH_DATA=data), capture_output=True, text=True, check=True).stdout
    medians, spreads, counters = {}, {}, {}
    for entry in json.loads(output)["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            medians[entry["run_name"]] = entry["real_time"]
            counters[entry["run_name"]] = entry
        elif entry.get("aggregate_name") == "cv":
            spreads[entry["run_name"]] = entry["real_time"]
            for counter in ("coarseMs",):
                if counter in entry:
                    spreads[entry["run_name"] + ":" + counter] = entry[counter]
    return medians, spreads, counters


def first_frame(program, folder, extra_env=None):
    """Seconds from exec to the first swapped panorama frame, and the peak resident memory in KiB."""
    environment = dict(os.environ, **{EXIT_HOOK: "1"})
    environment.update(extra_env or {})
    started = time.monotonic()
    process = subprocess.Popen([program], cwd=folder, env=environment, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    output = process.stdout.read().decode()
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = status
    for line in output.splitlines():
        if line.startswith("first panorama frame at "):
            return float(line.split()[-1]) - started, usage.ru_maxrss
    raise RuntimeError("%s printed no first frame (status %d): %r" % (program, status, output))


def folder_with(panorama):
    folder = tempfile.mkdtemp(prefix="skylumen-bench-")
    shutil.copy(panorama, os.path.join(folder, "bench.skl"))
    return folder


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def idle_cpu(program, folder, settle, seconds, extra_env=None):
    environment = dict(os.environ)
    environment.update(extra_env or {})
    process = subprocess.Popen([program], cwd=folder, env=environment, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    try:
        time.sleep(settle)
        before, clock = cpu_seconds(process.pid), time.monotonic()
        time.sleep(seconds)
        used = cpu_seconds(process.pid) - before
        return used / (time.monotonic() - clock)
    finally:
        process.kill()
        process.wait()


def run_seconds(command, runs):
    """The wall times of `runs` runs of a command, which must succeed."""
    times = []
    for _ in range(runs):
        started = time.monotonic()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
        times.append(time.monotonic() - started)
    return times


def run_with_peak(command):
    """The wall time and the peak resident memory (MiB) of one run of a command, which must succeed."""
    started = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.monotonic() - started
    if status != 0:
        raise RuntimeError("%s failed with status %d" % (" ".join(command), status))
    return seconds, usage.ru_maxrss / 1024.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--runs", type=int, default=10, help="whole-process runs of each program")
    parser.add_argument("--repetitions", type=int, default=6, help="repetitions of each in-process benchmark")
    parser.add_argument("--only", default="open,picture,start,frame,idle,memory,thumbnail,bigthumbnail,filter")
    arguments = parser.parse_args()
    began = time.monotonic()
    build = os.path.abspath(arguments.build_dir)
    only = set(arguments.only.split(","))
    viewer = os.path.join(build, "skylumen")
    minimal = os.path.join(build, "bench", "bench_minimal_viewer")

    data = os.path.join(build, "bench-data")
    os.makedirs(data, exist_ok=True)
    for size in (1024, 2048):
        path = os.path.join(data, "panorama-%d.skl" % size)
        if not os.path.exists(path):
            subprocess.run([os.path.join(build, "bench", "bench_make_panorama"), path, str(size)], check=True)

    if "open" in only:
        medians, spreads, counters = run_google_benchmark(os.path.join(build, "bench", "bench_open"), data,
                                                          arguments.repetitions)

        def compare(name, viewer_run, floor_run, goal):
            report(name, medians[viewer_run], medians[floor_run], "ms", goal,
                   ratio_spread(spreads[viewer_run], spreads[floor_run]))
        for size in (1024, 2048):
            compare("open %d" % size, "viewerOpen/%d/%s" % (size, MIN_TIME), "floorOpen/%d/%s" % (size, MIN_TIME), 0.70)
        for size in (1024, 2048):
            compare("open chain %d" % size, "viewerOpen/%d/%s" % (size, MIN_TIME),
                    "viewerOpenSingleLevel/%d/%s" % (size, MIN_TIME), 1.15)
        for size in (1024, 2048):
            switch = "viewerSwitchPrefetched/%d/iterations:8" % size
            compare("next decoded %d" % size, switch, "viewerOpen/%d/%s" % (size, MIN_TIME), 0.35)
            line = "%-22s %.1f MiB of pixels held for the panorama decoded ahead" % (
                "next held %d" % size, counters[switch].get("heldMiB", 0.0))
            print(line, flush=True)
            results.append(line)

    if "picture" in only:
        for width in PICTURE_WIDTHS:
            path = os.path.join(data, "picture-%d.jpg" % width)
            if not os.path.exists(path):
                subprocess.run([os.path.join(build, "bench", "bench_make_panorama"), path, str(width)], check=True)
        program = os.path.join(build, "bench", "bench_open")
        medians, spreads, counters = run_google_benchmark(program, data, arguments.repetitions, "Picture/")
        for width in PICTURE_WIDTHS:
            viewer_run, floor_run = ("%s/%d/%s" % (name, width, MIN_TIME) for name in ("viewerOpenPicture", "floorOpenPicture"))
            report("picture open %d" % width, medians[viewer_run], medians[floor_run], "ms", 1.00,
                   ratio_spread(spreads[viewer_run], spreads[floor_run]))
        large = "viewerOpenPicture/%d/%s" % (PICTURE_WIDTHS[-1], MIN_TIME)
        report("picture coarse %d" % PICTURE_WIDTHS[-1], counters[large].get("coarseMs", 0.0), medians[large], "ms",
               0.25, ratio_spread(spreads.get(large + ":coarseMs", 0.0), spreads[large]))
        # Each open's memory in a process of its own, so that the peak is that open's.
        peaks, reference = [], 0.0
        for _ in range(max(3, arguments.repetitions)):
            output = subprocess.run(
                [program, "--benchmark_filter=viewerOpenPictureMemory", "--benchmark_format=json"],
                env=dict(os.environ, SKYLUMEN_BENCH_DATA=data), capture_output=True, text=True, check=True).stdout
            entry = json.loads(output)["benchmarks"][0]
            peaks.append(entry["peakMiB"])
            reference = entry["referenceMiB"]
        report("picture memory %d" % PICTURE_WIDTHS[-1], statistics.median(peaks), reference, "MiB", 1.50,
               relative_spread(peaks))

    if "filter" in only:
        output = subprocess.run([os.path.join(build, "bench", "bench_filter")],
                                env=dict(os.environ, SKYLUMEN_BENCH_DATA=data), capture_output=True, text=True,
                                check=True).stdout
        figures = {}
        for line in output.splitlines():
            _, label, _, psnr, _, change = line.split()
            figures[label] = (float(psnr), float(change))
        old_psnr, old_change = figures["bilinear"]
        for label, (psnr, change) in figures.items():
            line = "%-22s PSNR %6.2f dB (%+.2f dB), change on a 0.1 degree turn %6.2f (ratio %5.3f)" % (
                "filter " + label, psnr, psnr - old_psnr, change, change / old_change)
            if label == "trilinear-bias-1":
                sharper = psnr > old_psnr and change < old_change
                line += " (the viewer's; goal: sharper and steadier than bilinear: %s)" % (
                    "met" if sharper else "MISSED")
            print(line, flush=True)
            results.append(line)

    if "frame" in only:
        medians, spreads, _ = run_google_benchmark(os.path.join(build, "bench", "bench_frame"), data,
                                                   arguments.repetitions)
        for width, height in ((829, 593), (1920, 1080)):
            key = "%d/%d/iterations:40" % (width, height)
            report("frame %dx%d" % (width, height), medians["viewerFrame/" + key], medians["sixQuadsFrame/" + key],
                   "ms", 1.10, ratio_spread(spreads["viewerFrame/" + key], spreads["sixQuadsFrame/" + key]))

    if "start" in only or "memory" in only:
        for size in (1024, 2048):
            if size == 1024 and "start" not in only or size == 2048 and "memory" not in only:
                continue
            folder = folder_with(os.path.join(data, "panorama-%d.skl" % size))
            times = {viewer: [], minimal: []}
            memory = {viewer: [], minimal: []}
            try:
                for _ in range(arguments.runs if size == 1024 else max(3, arguments.runs // 3)):
                    for program in (viewer, minimal):
                        seconds, peak = first_frame(program, folder)
                        times[program].append(seconds)
                        memory[program].append(peak)
            finally:
                shutil.rmtree(folder, ignore_errors=True)
            if size == 1024:
                report("start 1024", statistics.median(times[viewer]) * 1000,
                       statistics.median(times[minimal]) * 1000, "ms", 1.00,
                       ratio_spread(relative_spread(times[viewer]), relative_spread(times[minimal])))
            else:
                report("memory 2048 (peak RSS)", statistics.median(memory[viewer]) / 1024,
                       statistics.median(memory[minimal]) / 1024, "MiB", 1.15,
                       ratio_spread(relative_spread(memory[viewer]), relative_spread(memory[minimal])))

    if "idle" in only:
        folder = folder_with(os.path.join(data, "panorama-1024.skl"))
        try:
            # The first panorama's fade-in comes to rest after about 7 s.
            skipping = idle_cpu(viewer, folder, 9.0, 10.0)
            every_tick = idle_cpu(viewer, folder, 9.0, 10.0, {"SKYLUMEN_DRAW_EVERY_TICK": "1"})
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        line = "%-22s %.2f %% of one core at rest; %.1f %% when every tick draws (goal < 1 %%: %s)" % (
            "idle 10 s", skipping * 100, every_tick * 100, "met" if skipping < 0.01 else "MISSED")
        print(line, flush=True)
        results.append(line)

    if "thumbnail" in only:
        # The file managers' case: a whole process per thumbnail, so process start-up counts.
        skl = os.path.join(build, "skl")
        panorama = os.path.join(data, "panorama-2048.skl")
        folder = tempfile.mkdtemp(prefix="skylumen-bench-")
        try:
            runs = max(5, arguments.runs)
            thumbnails = run_seconds(
                [skl, "thumbnail", "-s", "256", panorama, os.path.join(folder, "thumbnail.png")], runs)
            renders = run_seconds(
                [skl, "render", panorama, "-o", os.path.join(folder, "view.png"), "--size", "256x256", "--fov", "90"],
                runs)
            thumbnail, render = statistics.median(thumbnails), statistics.median(renders)
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        line = "%-22s %.3f s for 256 pixels from 2048-pixel faces (goal <= 0.15 s: %s)" % (
            "thumbnail 2048", thumbnail, "met" if thumbnail <= 0.15 else "MISSED")
        print(line, flush=True)
        results.append(line)
        report("thumbnail vs render", thumbnail * 1000, render * 1000, "ms", 0.20,
               ratio_spread(relative_spread(thumbnails), relative_spread(renders)))
    if "bigthumbnail" in only:
        skl = os.path.join(build, "skl")
        small, large = (os.path.join(data, "thumbnail-picture-%d.jpg" % width) for width in THUMBNAIL_PICTURE_WIDTHS)
        if not os.path.exists(small):
            subprocess.run([os.path.join(build, "bench", "bench_make_panorama"), small, str(THUMBNAIL_PICTURE_WIDTHS[0])],
                           check=True)
        if not os.path.exists(large):
            factor = str(THUMBNAIL_PICTURE_WIDTHS[1] // THUMBNAIL_PICTURE_WIDTHS[0])
            subprocess.run(["vips", "zoom", small, large + "[Q=90]", factor, factor], check=True)
        folder = tempfile.mkdtemp(prefix="skylumen-bench-")
        try:
            times = {small: [], large: []}
            peaks = []
            for _ in range(max(5, arguments.runs)):
                for picture in (small, large):
                    seconds, peak = run_with_peak(
                        [skl, "thumbnail", "-s", "256", picture, os.path.join(folder, "thumbnail.png")])
                    times[picture].append(seconds)
                    if picture == large:
                        peaks.append(peak)
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        report("thumbnail 16384 / 4096", statistics.median(times[large]) * 1000, statistics.median(times[small]) * 1000,
               "ms", 3.00, ratio_spread(relative_spread(times[large]), relative_spread(times[small])))
        peak = max(peaks)
        line = "%-22s %.1f MiB peak resident for the 16384 x 8192 picture (goal < 200 MiB: %s)" % (
            "thumbnail 16384 memory", peak, "met" if peak < 200 else "MISSED")
        print(line, flush=True)
        results.append(line)
    print("%-22s %.0f s, the panoramas' making included" % ("bench time", time.monotonic() - began), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
