#!/usr/bin/python3
"""Equirectangular-to-cube conversion, measured side by side in one run.

Ground truth is the demonstration scene's own function: `skl demo --equirect` draws it as a
4096 x 2048 equirectangular image and `skl demo --faces` draws its six 1024-pixel faces exactly.
The equirectangular image is converted by `skl from-equirect` and by Hugin's `nona` (six
rectilinear 90-degree views, one per face, turned and mirrored into the face table's layout);
each result's PSNR against the true faces is printed, then the wall time of both conversions
and the time and peak memory of `skl render` for a 1920 x 1080 view.

Set-up: needs nona (Debian hugin-tools), numpy and Pillow; installs them with apt-get when missing.
Usage: bench/equirect_bench.py [--skl BUILD/skl] [--repeats N] [--keep DIR]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

BENCH_PACKAGES = ["hugin-tools", "python3-numpy", "python3-pil"]


def ensure_packages():
    missing = shutil.which("nona") is None
    try:
        import numpy  # noqa: F401
        import PIL  # noqa: F401
    except ImportError:
        missing = True
    if not missing:
        return
    prefix = [] if os.geteuid() == 0 else ["sudo"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(prefix + ["apt-get", "install", "-y"] + BENCH_PACKAGES, check=True, env=env,
                   stdout=subprocess.DEVNULL)
    if sys.executable != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)


ensure_packages()
import numpy as np  # noqa: E402
from PIL import Image  # noqa: E402

EQUIRECT_WIDTH = 4096
FACE = 1024
QUALITY = 92
# Where each face of the face table looks, as (yaw, pitch) in degrees; yaw grows to the right.
FACE_VIEWS = [(180, 0), (0, 0), (90, 0), (-90, 0), (0, 90), (0, -90)]


def run(command, **kwargs):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kwargs)
    if result.returncode != 0:
        sys.exit("failed: %s\n%s%s" % (" ".join(command), result.stdout, result.stderr))
    return result


def timed(command):
    start = time.perf_counter()
    run(command)
    return time.perf_counter() - start


def load_rgb(path):
    return np.asarray(Image.open(path).convert("RGB"), dtype=np.float64)


def psnr(images, truths):
    error = sum(float(np.sum((a - b) ** 2)) for a, b in zip(images, truths))
    count = sum(a.size for a in images)
    mse = error / count
    return float("inf") if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


# The eight ways to turn and mirror a square image.
def dihedral(image, k):
    turned = np.rot90(image, k % 4)
    return turned[:, ::-1] if k >= 4 else turned


def unpack_faces(skl, panorama, directory):
    run([skl, "unpack", panorama, "-o", directory])
    return [load_rgb(os.path.join(directory, "face%d.jpg" % i)) for i in range(6)]


def nona_project(path, equirect, yaw, pitch, interpolator, output_format, size, width):
    # Turning the source image by -yaw, -pitch brings that direction to the view's centre.
    with open(path, "w") as pto:
        pto.write('p f0 w%d h%d v90 n"%s" E0 R0\n' % (size, size, output_format))
        pto.write("m i%d\n" % interpolator)
        pto.write('i w%d h%d f4 v360 y%g p%g r0 n"%s" Eev0 Er1 Eb1 Va1 Vb0 Vc0 Vd0 Vx0 Vy0 '
                  "Ra0 Rb0 Rc0 Rd0 Re0\n" % (width, width // 2, -yaw, -pitch, equirect))


def nona_faces(equirect, directory, interpolator, output_format, extension, size=FACE, width=EQUIRECT_WIDTH):
    """Runs nona once per face; returns the raw views and the wall time of the six runs."""
    os.makedirs(directory, exist_ok=True)
    commands = []
    for face, (yaw, pitch) in enumerate(FACE_VIEWS):
        project = os.path.join(directory, "face%d.pto" % face)
        nona_project(project, equirect, yaw, pitch, interpolator, output_format, size, width)
        commands.append(["nona", "-o", os.path.join(directory, "face%d" % face), project])
    start = time.perf_counter()
    for command in commands:
        run(command)
    seconds = time.perf_counter() - start
    views = [load_rgb(os.path.join(directory, "face%d.%s" % (face, extension))) for face in range(6)]
    return views, seconds


def face_layout(skl, work):
    """The turn-and-mirror of each nona view that lays it out for the face table, found on a
    calibration image whose colour is the direction itself (red = x, green = y, blue = z), so that
    every turn of every face looks different: nona's views are compared with the faces
    `skl from-equirect` lays out (the unit tests hold those to the face table)."""
    width, size = 512, 64
    rows, columns = np.mgrid[0:width // 2, 0:width]
    azimuth = ((columns + 0.5) / width - 0.5) * 2 * np.pi
    elevation = (0.5 - (rows + 0.5) / (width // 2)) * np.pi
    direction = np.stack([np.sin(azimuth) * np.cos(elevation), np.cos(azimuth) * np.cos(elevation),
                          np.sin(elevation)], axis=-1)
    path = os.path.join(work, "calibration.png")
    jpeg = os.path.join(work, "calibration.jpg")
    Image.fromarray(np.uint8(np.round((direction + 1) * 127.5))).save(path)
    Image.open(path).save(jpeg, quality=100, subsampling=0)
    panorama = os.path.join(work, "calibration.skl")
    run([skl, "from-equirect", jpeg, "-o", panorama, "--size", str(size), "--quality", "100"])
    references = unpack_faces(skl, panorama, os.path.join(work, "calibration-skl"))
    views, _ = nona_faces(jpeg, os.path.join(work, "calibration-nona"), 0, "PNG", "png", size, width)
    layout = []
    for face, (view, reference) in enumerate(zip(views, references)):
        errors = [float(np.mean((dihedral(view, k) - reference) ** 2)) for k in range(8)]
        best = int(np.argmin(errors))
        if not errors[best] * 20 < sorted(errors)[1]:
            sys.exit("face %d: no turn of the nona view matches the face table clearly: %s" % (face, errors))
        layout.append(best)
    return layout


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--skl", default=os.path.join(root, "build", "skl"))
    parser.add_argument("--repeats", type=int, default=3, help="timed runs of each conversion (the best counts)")
    parser.add_argument("--keep", help="work in this directory and keep it")
    args = parser.parse_args()
    skl = os.path.abspath(args.skl)
    work = args.keep or tempfile.mkdtemp(prefix="equirect-bench-")
    os.makedirs(work, exist_ok=True)
    equirect = os.path.join(work, "scene.jpg")

    version = re.search(r"nona version (\S+)", subprocess.run(["nona", "--help"], capture_output=True,
                                                              text=True).stdout + "nona version ?")
    print("machine: %d cores, load average %.1f; nona %s" % (os.cpu_count(), os.getloadavg()[0], version.group(1)))
    run([skl, "demo", "--equirect", equirect, "--width", str(EQUIRECT_WIDTH)])
    run([skl, "demo", "--faces", os.path.join(work, "truth"), "--size", str(FACE)])
    truths = [load_rgb(os.path.join(work, "truth", "face%d.png" % i)) for i in range(6)]
    print("ground truth: %d x %d equirectangular JPEG (quality 95), true faces %d x %d"
          % (EQUIRECT_WIDTH, EQUIRECT_WIDTH // 2, FACE, FACE))

    # Accuracy.
    results = []
    # Both tools' faces before any coding (skl's --png-faces, nona's PNG output), then both coded
    # as JPEG at the same quality.
    panorama = os.path.join(work, "skl.skl")
    png_faces = os.path.join(work, "skl-png")
    run([skl, "from-equirect", equirect, "-o", panorama, "--size", str(FACE), "--quality", str(QUALITY),
         "--png-faces", png_faces])
    results.append(("skl from-equirect, PNG", [load_rgb(os.path.join(png_faces, "face%d.png" % i))
                                               for i in range(6)]))
    results.append(("skl from-equirect, JPEG q%d" % QUALITY, unpack_faces(skl, panorama, os.path.join(work, "skl"))))

    layout = face_layout(skl, work)
    views, _ = nona_faces(equirect, os.path.join(work, "nona-png"), 0, "PNG", "png")
    print("nona views turned into the face table: %s (k: quarter turns, +4: mirrored)" % layout)
    results.append(("nona poly3 (its default), PNG", [dihedral(v, k) for v, k in zip(views, layout)]))
    views, _ = nona_faces(equirect, os.path.join(work, "nona-jpeg"), 0, "JPEG q%d" % QUALITY, "jpg")
    results.append(("nona poly3, JPEG q%d" % QUALITY, [dihedral(v, k) for v, k in zip(views, layout)]))
    views, _ = nona_faces(equirect, os.path.join(work, "nona-spline36"), 2, "PNG", "png")
    results.append(("nona spline36, PNG", [dihedral(v, k) for v, k in zip(views, layout)]))

    print("\naccuracy against the true faces (PSNR over all six faces, dB; per face 0..5):")
    scores = {}
    for name, faces in results:
        scores[name] = psnr(faces, truths)
        per_face = " ".join("%.2f" % psnr([f], [t]) for f, t in zip(faces, truths))
        print("  %-32s %6.3f   [%s]" % (name, scores[name], per_face))
    print("  skl - nona poly3, both PNG: %+.3f dB; both JPEG q%d: %+.3f dB; skl - nona spline36, PNG: %+.3f dB"
          % (scores["skl from-equirect, PNG"] - scores["nona poly3 (its default), PNG"], QUALITY,
             scores["skl from-equirect, JPEG q%d" % QUALITY] - scores["nona poly3, JPEG q%d" % QUALITY],
             scores["skl from-equirect, PNG"] - scores["nona spline36, PNG"]))

    # Speed: the same job (4096 x 2048 JPEG in, six 1024 faces out), runs interleaved.
    skl_times, nona_times = [], []
    for _ in range(max(1, args.repeats)):
        skl_times.append(timed([skl, "from-equirect", equirect, "-o", panorama, "--size", str(FACE),
                                "--quality", str(QUALITY)]))
        nona_times.append(nona_faces(equirect, os.path.join(work, "nona-timed"), 0, "JPEG q%d" % QUALITY, "jpg")[1])
    print("\nwall time, 4096 x 2048 -> six 1024 faces (best of %d; all runs in brackets):" % len(skl_times))
    print("  skl from-equirect   %6.2f s  [%s]" % (min(skl_times), " ".join("%.2f" % t for t in skl_times)))
    print("  nona, six views     %6.2f s  [%s]" % (min(nona_times), " ".join("%.2f" % t for t in nona_times)))
    print("  nona / skl          %6.2fx" % (min(nona_times) / min(skl_times)))

    # The offscreen view.
    view = os.path.join(work, "view.png")
    result = subprocess.run(["/usr/bin/time", "-v", skl, "render", panorama, "-o", view, "--size", "1920x1080",
                             "--yaw", "30", "--pitch", "10"], capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("skl render failed:\n" + result.stderr)
    wall = re.search(r"Elapsed \(wall clock\) time.*: (\S+)", result.stderr).group(1)
    peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", result.stderr).group(1))
    print("\nskl render 1920 x 1080 of the 1024-face panorama: wall %s (m:ss), peak memory %.1f MiB"
          % (wall, peak / 1024.0))
    if not args.keep:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
