#!/usr/bin/env python3
"""Writes the corpus of hostile panoramas and the fuzzers' JPEG seeds.

  tests/corpus/hostile/*.skl       broken, odd and valid panorama files
  tests/corpus/hostile/manifest.tsv    in loading order, one line a file, tab-separated: the
                                       file, what the viewer must do with it, the colour it
                                       must show ahead afterwards (red,green,blue or -), why,
                                       and the error's sentence for a refused file (- when it loads)
  tests/corpus/seeds/jpeg/*.jpg    small valid and broken JPEG images
  tests/corpus/pictures/*          pictures probed as 360° panoramas: photo-sphere XMP in its two
                                   forms, bad and absurd metadata values, broken and odd pictures
  tests/corpus/pictures/manifest.tsv   one line a picture, tab-separated: the file, what the probe
                                       must say ("panorama", "ordinary" or "refused"), why, the
                                       sentence it gives (for a picture: "NAME is a 360° panorama:
                                       REASON" or "NAME is not a 360° panorama: REASON"; for a
                                       refused file the error) and its first warning (- for none)

What a file must get:
  "shown"      it loads; face 1 (ahead at start) shows the colour "ahead"
  "unchanged"  the load answers false and changes nothing: the previous picture stays (the
               viewer says in its error box that it cannot open the file)
  "error"      the decoder's error reaches the error box; the viewer goes on, draws nothing
               of a panorama (fewer than six faces), and answers input

Not here: a face whose size table entry claims 2 GiB over a sparse hole after its JPEG. A sparse
file does not survive version control (it would be stored, and checked out, at its full size),
so tests/document/hostile_corpus_test.cpp makes that file in its temporary folder.

The output depends only on this script and the JPEG encoders (cjpeg, jpegtran, and
ImageMagick's convert for the CMYK image and the PNG and TIFF pictures), so running it again
rewrites the same files.
Usage: scripts/make_hostile_corpus.py [OUTPUT_ROOT]   (default: tests/corpus)
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Face colours of the valid panoramas; face 1 differs from file to file, so that the test can
# tell which panorama is on the screen.
BASE_COLOURS = [(200, 40, 40), None, (40, 40, 200), (200, 200, 40), (200, 40, 200), (40, 200, 200)]
AHEAD = {
    "red": (220, 60, 60),
    "green": (60, 200, 60),
    "blue": (60, 60, 220),
    "orange": (230, 150, 40),
    "grey": (150, 150, 150),
    "violet": (150, 60, 200),
    "teal": (40, 160, 160),
}


def run(command, stdin=None):
    return subprocess.run(command, input=stdin, capture_output=True, check=True).stdout


def ppm(width, height, colour):
    return b"P6 %d %d 255\n" % (width, height) + bytes(colour) * (width * height)


def jpeg(colour, width=64, height=64, *options):
    """A one-colour JPEG, baseline unless cjpeg options say otherwise."""
    return run(["cjpeg", "-quality", "90", "-sample", "1x1", *options], ppm(width, height, colour))


def cmyk_jpeg(colour, work):
    source = os.path.join(work, "cmyk-source.ppm")
    target = os.path.join(work, "cmyk.jpg")
    with open(source, "wb") as file:
        file.write(ppm(64, 64, colour))
    # -strip keeps dates and tool names out of the file.
    run(["convert", source, "-strip", "-colorspace", "CMYK", "-quality", "90", target])
    with open(target, "rb") as file:
        return file.read()


def segment(data, marker):
    """The offset of the first marker segment 0xFF `marker` before the scan."""
    position = 2
    while position + 4 <= len(data):
        if data[position] != 0xFF:
            raise ValueError("not a marker at %d" % position)
        code = data[position + 1]
        if code == marker:
            return position
        if code == 0xDA:
            break
        position += 2 + struct.unpack(">H", data[position + 2:position + 4])[0]
    raise ValueError("marker %02X not found" % marker)


def start_of_frame(data):
    for marker in (0xC0, 0xC1, 0xC2, 0xC9, 0xCA):
        try:
            return segment(data, marker)
        except ValueError:
            continue
    raise ValueError("no start of frame")


def with_precision(data, bits):
    sof = start_of_frame(data)
    return data[:sof + 4] + bytes([bits]) + data[sof + 5:]


def with_size(data, width, height):
    sof = start_of_frame(data)
    return data[:sof + 5] + struct.pack(">HH", height, width) + data[sof + 9:]


def scan_start(data):
    return segment(data, 0xDA)


def scans(data):
    """(start, end) of every scan: its header and its entropy-coded data."""
    found = []
    position = 2
    while position + 4 <= len(data) and data[position + 1] != 0xD9:
        end = position + 2 + struct.unpack(">H", data[position + 2:position + 4])[0]
        if data[position + 1] == 0xDA:
            while not (data[end] == 0xFF and data[end + 1] != 0 and not 0xD0 <= data[end + 1] <= 0xD7):
                end += 1
            found.append((position, end))
        position = end
    return found


def with_repeated_last_scan(data, copies):
    """A progressive JPEG whose last scan is repeated: every copy is one more pass over all
    the image's blocks, for a few bytes of file."""
    start, end = scans(data)[-1]
    return data[:end] + data[start:end] * copies + b"\xff\xd9"


def grey_picture(width, height, *options):
    """A grey picture of one level, encoded by cjpeg (the pixels are one bytes multiplication)."""
    return run(["cjpeg", "-quality", "90", "-grayscale", *options],
               b"P5 %d %d 255\n" % (width, height) + bytes([128]) * (width * height))


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def png_cut_short(width, height, data_bytes):
    """An 8-bit grey PNG of width x height zeros whose image data ends after `data_bytes` bytes
    of its compressed stream (about 1,000 times as many pixel bytes)."""
    compressor = zlib.compressobj(9)
    row = b"\0" * (width + 1)
    data = b""
    while len(data) < data_bytes:
        data += compressor.compress(row * 64)
    data += compressor.flush(zlib.Z_SYNC_FLUSH)
    header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", data[:data_bytes]) +
            png_chunk(b"IEND", b""))


def tiff_with_broken_strips(width, height, rows_per_strip):
    """A little-endian grey TIFF whose LZW strips hold a few bytes of noise each."""
    strips = (height + rows_per_strip - 1) // rows_per_strip
    noise = b"\x13\x37\xc0\xde"
    entries = [(256, 4, 1, width), (257, 4, 1, height), (258, 3, 1, 8), (259, 3, 1, 5), (262, 3, 1, 1),
               (273, 4, strips, None), (277, 3, 1, 1), (278, 4, 1, rows_per_strip), (279, 4, strips, None)]
    directory = 8
    directory_bytes = 2 + 12 * len(entries) + 4
    offsets_at = directory + directory_bytes
    counts_at = offsets_at + 4 * strips
    data_at = counts_at + 4 * strips
    out = b"II*\0" + struct.pack("<I", directory) + struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        if tag == 273:
            value = offsets_at
        elif tag == 279:
            value = counts_at
        out += struct.pack("<HHI", tag, kind, count) + (struct.pack("<HH", value, 0) if kind == 3 else
                                                         struct.pack("<I", value))
    out += struct.pack("<I", 0)
    out += b"".join(struct.pack("<I", data_at + 4 * i) for i in range(strips))
    out += struct.pack("<I", len(noise)) * strips
    return out + noise * strips


def table(sizes):
    return struct.pack("<6i", *sizes)


def panorama(faces):
    return table([len(face) for face in faces]) + b"".join(faces)


def faces_with_ahead(name, make=jpeg):
    return [make(AHEAD[name] if colour is None else colour) for colour in BASE_COLOURS]


def build(work):
    good = faces_with_ahead("red")
    blue = faces_with_ahead("blue")
    png = run(["convert", "-size", "16x16", "xc:#3060c0", "-strip", "png:-"])
    truncated_in_header = good[2][:scan_start(good[2]) - 10]
    # A face cut in its scan data is padded by the decoder: it shows, partly grey. Face 0 is
    # behind the viewer, so the colour ahead is not touched.
    truncated_in_scan = good[0][:scan_start(good[0]) + 40]

    # name, bytes, expectation, colour ahead, why
    cases = []

    def add(name, data, expect, ahead, why):
        cases.append({"file": name, "data": data, "expect": expect, "ahead": ahead, "why": why})

    add("good_red.skl", panorama(good), "shown", "red", "a valid panorama")
    # Tables the file does not back up: refused before anything is touched.
    add("empty.skl", b"", "unchanged", "red", "an empty file")
    add("short_table.skl", table([10] * 6)[:13], "unchanged", "red", "shorter than the size table")
    add("table_only.skl", table([0, 0, 0, 0, 0, 1]), "unchanged", "red", "a table whose last image is missing")
    add("negative_size.skl", table([len(f) for f in good[:3]] + [-1] + [len(f) for f in good[4:]]) + b"".join(good),
        "unchanged", "red", "a negative size")
    add("most_negative_size.skl", table([-2 ** 31] + [len(f) for f in good[1:]]) + b"".join(good), "unchanged", "red",
        "the most negative size")
    add("huge_size.skl", table([len(f) for f in good[:5]] + [2 ** 31 - 1]) + b"".join(good), "unchanged", "red",
        "a size of 2^31 - 1 bytes")
    add("sizes_wrap_around.skl", table([2 ** 31 - 1, 2 ** 31 - 1, 2, 0, 0, 0]) + b"".join(good), "unchanged", "red",
        "sizes whose 32-bit sum wraps to a small number")
    add("past_the_end.skl", table([len(f) for f in good[:5]] + [len(good[5]) + 1]) + b"".join(good), "unchanged",
        "red", "the last image one byte past the end")
    add("good_blue.skl", panorama(blue), "shown", "blue", "a second valid panorama")
    # Faces the decoder refuses: the error box, and nothing drawn.
    add("zero_sizes.skl", table([0] * 6), "error", None, "six empty images")
    add("good_red_2.skl", panorama(good), "shown", "red", "a valid panorama again")
    add("face_is_png.skl", panorama(good[:2] + [png] + good[3:]), "error", None, "face 2 is a PNG image")
    add("good_blue_2.skl", panorama(blue), "shown", "blue", "a valid panorama again")
    add("face_is_text.skl", panorama([b"This is not a picture.\n"] + good[1:]), "error", None, "face 0 is text")
    add("good_red_3.skl", panorama(good), "shown", "red", "a valid panorama again")
    add("face_truncated_header.skl", panorama(good[:2] + [truncated_in_header] + good[3:]), "error", None,
        "face 2 ends inside its header")
    add("good_blue_3.skl", panorama(blue), "shown", "blue", "a valid panorama again")
    add("face_12_bit.skl", panorama(good[:3] + [with_precision(good[3], 12)] + good[4:]), "error", None,
        "face 3 declares 12-bit samples")
    add("good_red_4.skl", panorama(good), "shown", "red", "a valid panorama again")
    many_scans = with_repeated_last_scan(jpeg((90, 90, 90), 512, 512, "-progressive", "-grayscale"), 600)
    add("face_600_scans.skl", panorama(good[:1] + [many_scans] + good[2:]), "error", None,
        "face 1 repeats a progressive scan 600 times")
    add("good_red_5.skl", panorama(good), "shown", "red", "a valid panorama again")
    add("face_16384_square_progressive.skl",
        panorama(good[:3] + [with_size(jpeg((1, 2, 3), 16, 16, "-progressive"), 16384, 16384)] + good[4:]), "error",
        None, "face 3 declares 16384 x 16384 progressive pixels in a few hundred bytes")
    add("face_65535_square.skl", panorama(good[:4] + [with_size(good[4], 65535, 65535)] + good[5:]), "error", None,
        "face 4 declares 65535 x 65535 pixels")
    add("good_blue_4.skl", panorama(blue), "shown", "blue", "a valid panorama again")
    add("faces_declare_16384.skl", panorama([with_size(jpeg(c or (1, 2, 3), 16, 16), 16384, 16384) for c in BASE_COLOURS]),
        "error", None, "six 16 x 16 faces whose headers declare 16384 x 16384 pixels: refused before any decode")
    # Pictures, loaded through the same door: each would once take gigabytes or minutes.
    add("picture_499_scans.jpg", with_repeated_last_scan(grey_picture(16000, 8000, "-progressive"), 498), "error",
        None, "a 16000 x 8000 progressive picture whose last scan is repeated 498 times: refused after a few passes")
    add("png_50000_by_25000_cut.png", png_cut_short(50000, 25000, 64 * 1024), "error", None,
        "a PNG of 50000 x 25000 grey zeros cut after 64 KiB of its data: decoded a row at a time, not zero-filled")
    add("tiff_broken_strips.tif", tiff_with_broken_strips(20000, 10000, 16), "error", None,
        "a TIFF of 20000 x 10000 pixels whose LZW strips are noise: the first strip fails")
    add("face_zero_height.skl", panorama(good[:5] + [with_size(good[5], 64, 0)]), "error", None,
        "face 5 declares a height of 0")
    # Unusual but valid files: they display.
    add("face_truncated_scan.skl", panorama([truncated_in_scan] + good[1:]), "shown", "red",
        "face 0 ends inside its scan data")
    add("progressive.skl", panorama(faces_with_ahead("green", lambda c: jpeg(c, 64, 64, "-progressive"))), "shown",
        "green", "progressive JPEG faces")
    add("arithmetic.skl", panorama(faces_with_ahead("orange", lambda c: jpeg(c, 64, 64, "-arithmetic"))), "shown",
        "orange", "arithmetic-coded JPEG faces")
    add("cmyk.skl", panorama(faces_with_ahead("violet", lambda c: cmyk_jpeg(c, work))), "shown", "violet",
        "CMYK JPEG faces")
    add("grey_scale.skl", panorama(faces_with_ahead("grey", lambda c: jpeg(c, 64, 64, "-grayscale"))), "shown",
        "grey", "grey-scale JPEG faces")
    mixed = [jpeg(AHEAD["teal"] if colour is None else colour, 8 << i, 8 << i) for i, colour in enumerate(BASE_COLOURS)]
    add("faces_of_different_sizes.skl", panorama(mixed), "shown", "teal", "faces of 8 x 8 up to 256 x 256 pixels")
    odd = [jpeg(AHEAD["green"] if colour is None else colour, 50 + 3 * i, 30 + 7 * i)
           for i, colour in enumerate(BASE_COLOURS)]
    add("faces_not_powers_of_two.skl", panorama(odd), "shown", "green", "faces of 50 x 30 pixels and the like")
    add("folder with spaces/Ωmega façade ж.skl", panorama(faces_with_ahead("violet")), "shown", "violet",
        "a path with spaces and letters beyond ASCII")

    seeds = {
        "baseline.jpg": jpeg((200, 40, 40), 16, 16),
        "progressive.jpg": jpeg((40, 200, 40), 16, 16, "-progressive"),
        "arithmetic.jpg": jpeg((40, 40, 200), 16, 16, "-arithmetic"),
        "grey_scale.jpg": jpeg((90, 90, 90), 16, 16, "-grayscale"),
        "subsampled.jpg": run(["cjpeg", "-quality", "75", "-sample", "2x2"], ppm(24, 10, (10, 120, 240))),
        "restart_markers.jpg": run(["cjpeg", "-restart", "1B"], ppm(32, 32, (250, 250, 0))),
        "cmyk.jpg": cmyk_jpeg((150, 60, 200), work),
        "truncated_header.jpg": good[2][:scan_start(good[2]) - 10],
        "truncated_scan.jpg": truncated_in_scan,
        "precision_12.jpg": with_precision(jpeg((1, 2, 3), 8, 8), 12),
        "size_65535.jpg": with_size(jpeg((1, 2, 3), 8, 8), 65535, 65535),
        "not_a_jpeg.png": png,
        "many_scans.jpg": with_repeated_last_scan(jpeg((90, 90, 90), 64, 64, "-progressive", "-grayscale"), 600),
    }
    return cases, seeds


GPANO = "http://ns.google.com/photos/1.0/panorama/"


def xmp_packet(fields, elements):
    """An XMP packet with the GPano fields as attributes of rdf:Description or as elements."""
    head = ('<?xpacket begin="\xef\xbb\xbf" id="W5M0MpCehiHzreSzNTczkc9d"?>\n'
            '<x:xmpmeta xmlns:x="adobe:ns:meta/">\n'
            ' <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">\n'
            '  <rdf:Description rdf:about="" xmlns:GPano="%s"' % GPANO)
    if elements:
        body = ">\n" + "".join("   <GPano:%s>%s</GPano:%s>\n" % (name, value, name) for name, value in fields)
        body += "  </rdf:Description>\n"
    else:
        body = "".join('\n   GPano:%s="%s"' % (name, value) for name, value in fields) + "/>\n"
    return (head + body + ' </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end="w"?>').encode("utf-8")


def jpeg_with_xmp(data, packet):
    """The JPEG with the XMP packet in an APP1 segment right after its start marker."""
    payload = b"http://ns.adobe.com/xap/1.0/\0" + packet
    return data[:2] + b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload + data[2:]


def png_with_xmp(data, packet, compressed=False):
    """The PNG with the XMP packet in an iTXt chunk (deflated when `compressed`) right after IHDR."""
    if compressed:
        body = b"iTXt" + b"XML:com.adobe.xmp\0\1\0\0\0" + zlib.compress(packet, 9)
    else:
        body = b"iTXt" + b"XML:com.adobe.xmp\0\0\0\0\0" + packet
    chunk = struct.pack(">I", len(body) - 4) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    return data[:33] + chunk + data[33:]


def picture(width, height, colour=(90, 140, 200), kind="jpg", depth=8):
    if kind == "jpg":
        return jpeg(colour, width, height)
    # -strip and no time chunks keep the files the same from run to run.
    return run(["convert", "-size", "%dx%d" % (width, height), "xc:rgb(%d,%d,%d)" % colour, "-depth", str(depth),
                "-strip", "-define", "png:exclude-chunks=date,time",
                "%s:-" % ("png48" if kind == "png" and depth == 16 else kind)])


EQUIRECT = [("ProjectionType", "equirectangular"), ("UsePanoramaViewer", "True")]
CROP = [("FullPanoWidthPixels", "256"), ("FullPanoHeightPixels", "128"), ("CroppedAreaLeftPixels", "64"),
        ("CroppedAreaTopPixels", "32"), ("CroppedAreaImageWidthPixels", "128"), ("CroppedAreaImageHeightPixels", "64")]


def crop_with(name, value):
    return [(field, value if field == name else old) for field, old in CROP]


def build_pictures():
    """The hostile pictures: (file, bytes, probe, why, sentence after the name, first warning)."""
    cases = []

    def add(name, data, probe, why, sentence, warning="-"):
        cases.append((name, data, probe, why, sentence, warning))

    sphere = picture(64, 32)
    meta = "with photo-sphere metadata of an equirectangular projection"
    add("sphere_attributes.jpg", jpeg_with_xmp(picture(60, 40), xmp_packet(EQUIRECT, False)), "panorama",
        "GPano fields as attributes", "is a 360° panorama: 60 × 40 pixels " + meta)
    add("sphere_elements.jpg", jpeg_with_xmp(picture(60, 40), xmp_packet(EQUIRECT, True)), "panorama",
        "GPano fields as elements", "is a 360° panorama: 60 × 40 pixels " + meta)
    add("sphere_no_metadata.jpg", sphere, "panorama", "twice as wide as high, no XMP",
        "is a 360° panorama: 64 × 32 pixels, twice as wide as high, and no photo-sphere metadata")
    add("holiday.jpg", picture(64, 48), "ordinary", "an ordinary photo",
        "is not a 360° panorama: 64 × 48 pixels and no photo-sphere metadata")
    add("declined.jpg", jpeg_with_xmp(sphere, xmp_packet([("ProjectionType", "equirectangular"),
                                                          ("UsePanoramaViewer", "False")], False)), "ordinary",
        "UsePanoramaViewer False", "is not a 360° panorama: 64 × 32 pixels and photo-sphere metadata that asks not "
        "to show it as a panorama (GPano:UsePanoramaViewer False)")
    add("cylindrical.jpg", jpeg_with_xmp(sphere, xmp_packet([("ProjectionType", "cylindrical")], True)), "ordinary",
        "a cylindrical projection", "is not a 360° panorama: 64 × 32 pixels and photo-sphere metadata of a "
        "\"cylindrical\" projection; only equirectangular pictures are shown as panoramas")
    add("partial.jpg", jpeg_with_xmp(picture(128, 64), xmp_packet(EQUIRECT + CROP, True)), "panorama",
        "a partial panorama", "is a 360° panorama: 128 × 64 pixels " + meta)
    fallback = "; the picture is shown over the whole sphere"
    for name, field, value, problem in (
            ("crop_negative.jpg", "CroppedAreaTopPixels", "-1", "a negative position"),
            ("crop_zero.jpg", "CroppedAreaImageHeightPixels", "0", "a size of zero or less"),
            ("crop_outside.jpg", "CroppedAreaLeftPixels", "129", "a rectangle outside the full panorama"),
            ("crop_full_not_2_to_1.jpg", "FullPanoHeightPixels", "100", "a full panorama not twice as wide as high")):
        crop = crop_with(field, value)
        values = dict(crop)
        area = "%s × %s pixels at left %s, top %s of a full panorama of %s × %s pixels" % (
            values["CroppedAreaImageWidthPixels"], values["CroppedAreaImageHeightPixels"],
            values["CroppedAreaLeftPixels"], values["CroppedAreaTopPixels"], values["FullPanoWidthPixels"],
            values["FullPanoHeightPixels"])
        add(name, jpeg_with_xmp(picture(128, 64), xmp_packet(EQUIRECT + crop, False)), "panorama",
            "cropped area with " + problem, "is a 360° panorama: 128 × 64 pixels " + meta,
            "the photo-sphere metadata's cropped area (%s) has %s%s" % (area, problem, fallback))
    absurd = [("ProjectionType", "equirectangular"), ("FullPanoWidthPixels", "1e300"),
              ("CroppedAreaLeftPixels", "99999999999999999999"), ("InitialViewHeadingDegrees", "NaN"),
              ("InitialViewPitchDegrees", "-1e308"), ("InitialHorizontalFOVDegrees", "inf")]
    add("absurd_values.jpg", jpeg_with_xmp(sphere, xmp_packet(absurd, True)), "panorama", "NaN, 1e300 and the like",
        "is a 360° panorama: 64 × 32 pixels " + meta,
        'GPano:FullPanoWidthPixels is "1e300", beyond any picture\'s size; it is ignored')
    broken = xmp_packet(EQUIRECT, True)
    broken = broken[:broken.index(b"</GPano:ProjectionType>")]
    add("xmp_not_well_formed.jpg", jpeg_with_xmp(picture(64, 48), broken), "ordinary", "XMP cut off in an element",
        "is not a 360° panorama: 64 × 48 pixels and no photo-sphere metadata",
        "its XMP metadata is not well formed and is ignored")
    add("header_65000_by_32500.jpg", with_size(sphere, 65000, 32500), "panorama",
        "a few hundred bytes declaring 65000 × 32500 pixels",
        "is a 360° panorama: 65000 × 32500 pixels, twice as wide as high, and no photo-sphere metadata")
    small = ", too small to look around in (a panorama has at least 16 × 8 pixels)"
    add("truncated_header.jpg", sphere[:scan_start(sphere) - 10], "refused", "cut inside its header",
        "truncated_header.jpg: is a JPEG picture whose header cannot be read (Invalid JPEG file structure: "
        "missing SOS marker)")
    add("truncated_scan.jpg", sphere[:scan_start(sphere) + 40], "panorama", "cut inside its scan data",
        "is a 360° panorama: 64 × 32 pixels, twice as wide as high, and no photo-sphere metadata")
    add("one_by_one.jpg", picture(1, 1), "ordinary", "1 × 1 pixels",
        "is not a 360° panorama: 1 × 1 pixels" + small)
    add("two_by_one.jpg", picture(2, 1), "ordinary", "2 × 1 pixels", "is not a 360° panorama: 2 × 1 pixels" + small)
    add("three_by_one.png", picture(3, 1, kind="png"), "ordinary", "3 × 1 pixels",
        "is not a 360° panorama: 3 × 1 pixels" + small)
    add("sixteen_bit.png", png_with_xmp(picture(60, 40, kind="png", depth=16), xmp_packet(EQUIRECT, False)),
        "panorama", "a 16-bit PNG with XMP", "is a 360° panorama: 60 × 40 pixels " + meta)
    add("sixteen_bit.tif", picture(64, 32, kind="tiff", depth=16), "panorama", "a 16-bit TIFF",
        "is a 360° panorama: 64 × 32 pixels, twice as wide as high, and no photo-sphere metadata")
    padded = xmp_packet(EQUIRECT, False)
    padded = padded.replace(b"<?xpacket end", b" " * (2 << 20) + b"<?xpacket end")
    add("xmp_2_mib.png", png_with_xmp(picture(64, 32, kind="png"), padded), "panorama",
        "an XMP packet of 2 MiB, passed over unread",
        "is a 360° panorama: 64 × 32 pixels, twice as wide as high, and no photo-sphere metadata",
        "its XMP metadata is larger than 1.0 MiB and is passed over")
    add("xmp_2_mib_compressed.png", png_with_xmp(picture(64, 32, kind="png"), padded, compressed=True), "panorama",
        "an XMP packet inflating to 2 MiB from a few kilobytes, passed over uninflated",
        "is a 360° panorama: 64 × 32 pixels, twice as wide as high, and no photo-sphere metadata",
        "its XMP metadata is larger than 1.0 MiB and is passed over")
    png = picture(64, 32, kind="png")
    add("png_cut_short.png", png[:20], "refused", "a PNG cut inside IHDR",
        "png_cut_short.png: is a PNG picture cut short or damaged before its size (no IHDR chunk)")
    add("gif.jpg", b"GIF89a" + bytes(30), "refused", "a GIF image named .jpg",
        "gif.jpg: is a GIF image; JPEG, PNG and TIFF images are read")
    return cases


def write_pictures(output, cases):
    directory = os.path.join(output, "pictures")
    if os.path.isdir(directory):
        shutil.rmtree(directory)
    os.makedirs(directory)
    lines = ["# file\tprobe\twhy\tsentence\tfirst warning"]
    for name, data, probe, why, sentence, warning in cases:
        with open(os.path.join(directory, name), "wb") as file:
            file.write(data)
        if probe != "refused":
            sentence = name + " " + sentence
        lines.append("\t".join([name, probe, why, sentence, warning]))
    with open(os.path.join(directory, "manifest.tsv"), "w", encoding="utf-8") as file:
        file.write("\n".join(lines) + "\n")
    print("wrote %d pictures to %s" % (len(cases), directory))


def main():
    output = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(ROOT, "tests", "corpus")
    for program in ("cjpeg", "convert"):
        if not shutil.which(program):
            sys.exit("%s is missing: run scripts/setup.sh" % program)
    work = tempfile.mkdtemp(prefix="skylumen-corpus-")
    try:
        cases, seeds = build(work)
        pictures = build_pictures()
    finally:
        shutil.rmtree(work)

    # The sentences of the refused files are kept in the committed manifest, which the tests
    # read: a rewritten corpus keeps them, and a new refused file needs its sentence added.
    manifest = os.path.join(output, "hostile", "manifest.tsv")
    messages = {}
    if os.path.exists(manifest):
        with open(manifest, encoding="utf-8") as file:
            for line in file:
                fields = line.rstrip("\n").split("\t")
                if len(fields) == 5 and not line.startswith("#"):
                    messages[fields[0]] = fields[4]
    hostile = os.path.join(output, "hostile")
    seed_dir = os.path.join(output, "seeds", "jpeg")
    for directory in (hostile, seed_dir):
        if os.path.isdir(directory):
            shutil.rmtree(directory)
        os.makedirs(directory)
    lines = ["# file\texpect\tahead\twhy\tmessage"]
    for case in cases:
        path = os.path.join(hostile, case["file"])
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as file:
            file.write(case["data"])
        ahead = ",".join(str(part) for part in AHEAD[case["ahead"]]) if case["ahead"] else "-"
        message = "-" if case["expect"] == "shown" else messages.get(case["file"], "")
        if not message:
            raise SystemExit("%s: add the error's sentence for this refused file to the manifest" % case["file"])
        lines.append("\t".join([case["file"], case["expect"], ahead, case["why"], message]))
    with open(os.path.join(hostile, "manifest.tsv"), "w", encoding="utf-8") as file:
        file.write("\n".join(lines) + "\n")
    for name, data in seeds.items():
        with open(os.path.join(seed_dir, name), "wb") as file:
            file.write(data)
    print("wrote %d panoramas to %s and %d JPEG seeds to %s" % (len(cases), hostile, len(seeds), seed_dir))
    write_pictures(output, pictures)


if __name__ == "__main__":
    main()
