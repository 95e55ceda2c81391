#!/usr/bin/python3
"""Draws the overlay's images into resources/<name>.png (8-bit RGBA, not interlaced), each
also at twice the size into resources/<name>_2x.png for screens of scale 1.5 and more (drawn
anew at that size, not magnified), and the application icon into resources/icons/ (PNGs of 48, 128 and 256 pixels and an SVG).

The drawing is deterministic: running it again gives the same bytes, which
`--check` verifies. `--preview FILE` also writes every image enlarged on a
checkerboard and on the button background, to look at them.

Usage: draw_images.py [--output DIR] [--check] [--preview FILE]
"""
import argparse
import math
import os
import sys
import tempfile

import cairo

HERE = os.path.dirname(os.path.abspath(__file__))


# ---------------------------------------------------------------- helpers

# How many pixels one design unit covers in the image being drawn: 1, or 2 for the images of
# screens of twice the density. The icons are drawn in design units at any scale.
SCALE = 1


def base_matrix():
    """The surface's own transformation: design units to pixels."""
    return cairo.Matrix(xx=SCALE, yy=SCALE)


def new_surface(size):
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, size * SCALE, size * SCALE)
    context = cairo.Context(surface)
    context.set_antialias(cairo.ANTIALIAS_BEST)
    context.set_matrix(base_matrix())
    return surface, context


def rgb(hex_colour, alpha=1.0):
    value = int(hex_colour.lstrip('#'), 16)
    return ((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0, alpha


def vertical_gradient(top, bottom, y0, y1, colour_top, colour_bottom):
    gradient = cairo.LinearGradient(0, y0, 0, y1)
    gradient.add_color_stop_rgba(top, *colour_top)
    gradient.add_color_stop_rgba(bottom, *colour_bottom)
    return gradient


def polygon(context, points):
    context.move_to(*points[0])
    for point in points[1:]:
        context.line_to(*point)
    context.close_path()


def rounded_rectangle(context, x, y, width, height, radius):
    context.new_sub_path()
    context.arc(x + width - radius, y + radius, radius, -math.pi / 2, 0)
    context.arc(x + width - radius, y + height - radius, radius, 0, math.pi / 2)
    context.arc(x + radius, y + height - radius, radius, math.pi / 2, math.pi)
    context.arc(x + radius, y + radius, radius, math.pi, 3 * math.pi / 2)
    context.close_path()


def fill_with_outline(context, fill, outline, width):
    context.set_source(fill) if isinstance(fill, cairo.Pattern) else context.set_source_rgba(*fill)
    context.fill_preserve()
    context.set_source_rgba(*outline)
    context.set_line_width(width)
    context.set_line_join(cairo.LINE_JOIN_ROUND)
    context.stroke()


def soft_shadow(context, draw_path, offset, strength):
    """A soft drop shadow: the shape filled and stroked ever wider, ever fainter."""
    context.save()
    context.translate(offset, offset)
    for width, alpha in ((5.0, 0.10), (3.0, 0.14), (1.5, 0.20)):
        draw_path(context)
        context.set_source_rgba(0, 0, 0, alpha * strength)
        context.set_line_width(width)
        context.set_line_join(cairo.LINE_JOIN_ROUND)
        context.stroke()
    draw_path(context)
    context.set_source_rgba(0, 0, 0, 0.30 * strength)
    context.fill()
    context.restore()


def prohibition_sign(context, centre_x, centre_y, radius):
    """A red circle with a diagonal bar, drawn over another icon."""
    ring = radius * 0.24
    context.save()
    context.set_line_cap(cairo.LINE_CAP_BUTT)
    # A dark halo keeps the sign readable over the icon and over the background.
    context.set_source_rgba(0, 0, 0, 0.45)
    context.set_line_width(ring + 2.0)
    context.arc(centre_x, centre_y, radius - ring / 2, 0, 2 * math.pi)
    context.stroke()
    context.set_source_rgba(*rgb('#e02020'))
    context.set_line_width(ring)
    context.arc(centre_x, centre_y, radius - ring / 2, 0, 2 * math.pi)
    context.stroke()
    inner = radius - ring
    slash = inner * math.cos(math.pi / 4)
    for width, colour in ((ring + 2.0, (0, 0, 0, 0.45)), (ring, rgb('#e02020'))):
        context.set_source_rgba(*colour)
        context.set_line_width(width)
        context.move_to(centre_x - slash, centre_y - slash)
        context.line_to(centre_x + slash, centre_y + slash)
        context.stroke()
    context.restore()


# ---------------------------------------------------------------- button backgrounds

def background(rim_grey, rim_alpha, inside_alpha):
    """A 16 x 16 nine-patch: 1 transparent texel, a soft 3-texel rim, a flat inside.

    The outer 4 texels are the button's border; the inner 8 x 8 are stretched, so
    they are one flat colour.
    """
    # In texels of the image drawn: every length scales, and the outer quarter stays the border.
    size, margin, radius, rim, border = 16 * SCALE, 1.0 * SCALE, 3.0 * SCALE, 3.0 * SCALE, 4 * SCALE
    samples = 4
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, size, size)
    stride = surface.get_stride()
    data = surface.get_data()
    low, high = margin + radius, size - margin - radius

    def depth(px, py):
        """How far (px, py) lies inside the outer rounded square; negative outside."""
        dx = max(low - px, 0.0, px - high)
        dy = max(low - py, 0.0, py - high)
        if dx > 0 and dy > 0:
            return radius - math.hypot(dx, dy)
        return min(px - margin, py - margin, size - margin - px, size - margin - py)

    for y in range(size):
        for x in range(size):
            red = green = blue = alpha = 0.0  # premultiplied sums
            for sy in range(samples):
                for sx in range(samples):
                    px, py = x + (sx + 0.5) / samples, y + (sy + 0.5) / samples
                    d = depth(px, py)
                    # The rim's profile is given in design units.
                    unit_depth = d / SCALE
                    # The stretched middle is exactly the inner 8 x 8 texels, all one colour.
                    middle = border <= px <= size - border and border <= py <= size - border
                    if d <= 0:
                        continue
                    if d < rim and not middle:
                        # Rises from the outer edge, full over the middle texel of the rim.
                        if unit_depth < 1.0:
                            profile = (0.45 + 0.55 * math.sin(math.pi / 2 * unit_depth)) * min(unit_depth / 0.75, 1.0)
                        elif unit_depth <= 2.0:
                            profile = 1.0
                        else:
                            profile = 0.45 + 0.55 * math.cos(math.pi / 2 * (unit_depth - 2.0))
                        a = rim_alpha * profile
                        grey = rim_grey
                    else:
                        a, grey = inside_alpha, 0.0
                    red += grey * a
                    green += grey * a
                    blue += grey * a
                    alpha += a
            count = samples * samples
            offset = y * stride + x * 4
            a = round(alpha / count)
            c = min(round(red / count / 255.0), a)
            pixel = (a << 24) | (c << 16) | (c << 8) | c
            data[offset:offset + 4] = pixel.to_bytes(4, sys.byteorder)
    surface.mark_dirty()
    return surface


def draw_background():
    return background(rim_grey=64, rim_alpha=107, inside_alpha=67)


def draw_background_lit():
    return background(rim_grey=201, rim_alpha=238, inside_alpha=135)


# ---------------------------------------------------------------- icons

def draw_folder_open():
    surface, context = new_surface(32)
    outline = rgb('#6b4a00', 0.95)
    # Back of the folder with its tab.
    def back(c):
        c.move_to(3.5, 8.5)
        c.line_to(11.5, 8.5)
        c.line_to(13.5, 10.5)
        c.line_to(24.5, 10.5)
        c.line_to(24.5, 26.5)
        c.line_to(3.5, 26.5)
        c.close_path()
    soft_shadow(context, back, 1.0, 0.8)
    back(context)
    fill_with_outline(context, vertical_gradient(0, 1, 8, 27, rgb('#f7d46a'), rgb('#d9a520')), outline, 1.0)
    # A sheet of paper peeking out.
    polygon(context, [(6.5, 13.5), (21.5, 13.5), (21.5, 22.5), (6.5, 22.5)])
    fill_with_outline(context, rgb('#fbfbf4'), rgb('#9a9a90'), 0.8)
    # The open front flap, leaning forward.
    def front(c):
        polygon(c, [(7.5, 16.5), (29.5, 16.5), (24.5, 26.5), (2.5, 26.5)])
    front(context)
    fill_with_outline(context, vertical_gradient(0, 1, 16, 27, rgb('#ffe88a'), rgb('#f0b828')), outline, 1.0)
    # A green arrow curving up out of the folder.
    context.save()
    context.set_line_cap(cairo.LINE_CAP_ROUND)
    for width, colour in ((4.6, rgb('#0b4d12', 0.9)), (2.6, rgb('#3cc24a'))):
        context.new_path()
        context.arc(24.0, 13.5, 6.0, math.pi * 1.02, math.pi * 1.62)
        context.set_source_rgba(*colour)
        context.set_line_width(width)
        context.stroke()
    head = [(24.2, 3.2), (30.2, 7.6), (23.8, 11.6)]
    polygon(context, head)
    fill_with_outline(context, rgb('#3cc24a'), rgb('#0b4d12', 0.9), 1.0)
    context.restore()
    return surface


def play_triangle(context, left, top, bottom):
    tip = left + (bottom - top) * 0.87
    middle = (top + bottom) / 2
    def path(c):
        polygon(c, [(left, top), (tip, middle), (left, bottom)])
    soft_shadow(context, path, 1.0, 0.9)
    path(context)
    context.set_line_join(cairo.LINE_JOIN_ROUND)
    gradient = vertical_gradient(0, 1, top, bottom, rgb('#f2f2f2'), rgb('#b4b4b4'))
    fill_with_outline(context, gradient, rgb('#3a3a3a', 0.9), 1.4)


def draw_play():
    surface, context = new_surface(32)
    play_triangle(context, 9.0, 5.0, 27.0)
    return surface


def draw_stop_playing():
    surface, context = new_surface(32)
    play_triangle(context, 9.0, 5.0, 27.0)
    prohibition_sign(context, 16.0, 16.0, 13.5)
    return surface


def four_way_arrow(context, centre, reach, shaft, head_width, head_length):
    """Outline of a plus-shaped arrow with a head on each of its four ends."""
    points = []
    for quarter in range(4):
        angle = quarter * math.pi / 2
        cos, sin = math.cos(angle), math.sin(angle)
        def at(along, across):
            return (centre + along * cos - across * sin, centre + along * sin + across * cos)
        base = reach - head_length
        points += [at(shaft, -shaft), at(base, -shaft), at(base, -head_width), at(reach, 0),
                   at(base, head_width), at(base, shaft)]
    polygon(context, points)


def draw_moving_arrow(context):
    def path(c):
        four_way_arrow(c, 16.0, 14.5, 2.2, 5.4, 6.0)
    soft_shadow(context, path, 1.0, 0.9)
    path(context)
    gradient = cairo.RadialGradient(13.0, 12.0, 1.0, 16.0, 16.0, 15.0)
    gradient.add_color_stop_rgba(0, *rgb('#8fd0ff'))
    gradient.add_color_stop_rgba(1, *rgb('#1f6fd6'))
    fill_with_outline(context, gradient, rgb('#0a2f66', 0.95), 1.0)


def draw_moving():
    surface, context = new_surface(32)
    draw_moving_arrow(context)
    return surface


def draw_not_moving():
    surface, context = new_surface(32)
    draw_moving_arrow(context)
    prohibition_sign(context, 16.0, 16.0, 13.5)
    return surface


def draw_full_screen():
    surface, context = new_surface(32)
    # The small window in the middle.
    def window(c):
        rounded_rectangle(c, 9.5, 10.5, 13.0, 11.0, 1.2)
    soft_shadow(context, window, 1.0, 0.8)
    window(context)
    fill_with_outline(context, vertical_gradient(0, 1, 10, 22, rgb('#eef6ff'), rgb('#bcd3ea')), rgb('#26384d'), 1.0)
    context.rectangle(10.0, 11.0, 12.0, 2.5)
    context.set_source_rgba(*rgb('#3f7ccf'))
    context.fill()
    # Four arrow heads pointing out of its corners.
    for sx, sy in ((-1, -1), (1, -1), (-1, 1), (1, 1)):
        tip = (16 + sx * 14.0, 16 + sy * 14.0)
        side_a = (tip[0] - sx * 7.5, tip[1])
        side_b = (tip[0], tip[1] - sy * 7.5)
        polygon(context, [tip, side_a, side_b])
        fill_with_outline(context, rgb('#f4f4f4'), rgb('#2a2a2a', 0.95), 1.0)
    return surface


def block_arrow(context, size):
    """An arrow pointing up, filling a square of `size` with a margin for the shadow."""
    s = size / 64.0
    points = [(32, 6), (56, 32), (42, 32), (42, 56), (22, 56), (22, 32), (8, 32)]
    polygon(context, [(x * s, y * s) for x, y in points])


def draw_arrow(rotation):
    def draw():
        surface, context = new_surface(64)
        context.translate(32, 32)
        context.rotate(rotation)
        context.translate(-32, -32)
        context.set_line_join(cairo.LINE_JOIN_ROUND)
        # The shadow falls down and to the right whatever way the arrow points.
        inverse_base = base_matrix()
        inverse_base.invert()
        turned = context.get_matrix().multiply(inverse_base)
        context.save()
        context.set_matrix(base_matrix())
        offset_x, offset_y = 2.5, 3.0
        context.translate(offset_x, offset_y)
        context.transform(turned)
        for width, alpha in ((7.0, 0.07), (4.5, 0.10), (2.0, 0.16)):
            block_arrow(context, 64)
            context.set_source_rgba(0, 0, 0, alpha)
            context.set_line_width(width)
            context.stroke()
        block_arrow(context, 64)
        context.set_source_rgba(0, 0, 0, 0.32)
        context.fill()
        context.restore()
        # The arrow: lit from the top left whatever its direction.
        block_arrow(context, 64)
        context.save()
        context.set_matrix(base_matrix())
        gradient = cairo.LinearGradient(8, 8, 56, 56)
        gradient.add_color_stop_rgba(0, *rgb('#9cf08a'))
        gradient.add_color_stop_rgba(0.55, *rgb('#3fbf3a'))
        gradient.add_color_stop_rgba(1, *rgb('#1d8a22'))
        context.set_source(gradient)
        context.fill_preserve()
        context.set_source_rgba(*rgb('#0c4a10', 0.95))
        context.set_line_width(1.6)
        context.stroke()
        context.restore()
        # A thin highlight along the inside of the outline.
        context.save()
        block_arrow(context, 64)
        context.clip()
        block_arrow(context, 64)
        context.set_matrix(base_matrix())
        context.set_source_rgba(1, 1, 1, 0.35)
        context.set_line_width(3.0)
        context.translate(0.8, 0.8)
        context.stroke()
        context.restore()
        return surface
    return draw


def magnifier(context):
    centre_x, centre_y, radius = 13.0, 13.0, 9.0
    context.save()
    context.set_line_cap(cairo.LINE_CAP_ROUND)
    # Handle, behind the lens.
    for width, colour in ((6.5, rgb('#1e1a14', 0.95)), (4.5, rgb('#8a5a2b'))):
        context.set_source_rgba(*colour)
        context.set_line_width(width)
        context.move_to(centre_x + radius * 0.72, centre_y + radius * 0.72)
        context.line_to(28.5, 28.5)
        context.stroke()
    # Glass with a light tint, and a reflection.
    context.arc(centre_x, centre_y, radius, 0, 2 * math.pi)
    glass = cairo.RadialGradient(centre_x - 3, centre_y - 3, 1, centre_x, centre_y, radius)
    glass.add_color_stop_rgba(0, 0.93, 0.97, 1.0, 0.85)
    glass.add_color_stop_rgba(1, 0.62, 0.76, 0.88, 0.75)
    context.set_source(glass)
    context.fill_preserve()
    context.set_source_rgba(*rgb('#cfd6dd'))
    context.set_line_width(2.6)
    context.stroke_preserve()
    context.set_source_rgba(*rgb('#2b2f33'))
    context.set_line_width(1.0)
    context.stroke()
    context.restore()
    return centre_x, centre_y


def sign_bar(context, x0, y0, x1, y1, colour):
    context.save()
    context.set_line_cap(cairo.LINE_CAP_ROUND)
    for width, paint in ((5.0, (0, 0, 0, 0.55)), (3.2, colour)):
        context.set_source_rgba(*paint)
        context.set_line_width(width)
        context.move_to(x0, y0)
        context.line_to(x1, y1)
        context.stroke()
    context.restore()


def draw_zoom_in():
    surface, context = new_surface(32)
    x, y = magnifier(context)
    green = rgb('#1fa82c')
    context.set_line_cap(cairo.LINE_CAP_ROUND)
    # Both bars' dark edges first, so the plus has no seam where they cross.
    for width, paint in ((5.0, (0, 0, 0, 0.55)), (3.2, green)):
        context.set_source_rgba(*paint)
        context.set_line_width(width)
        context.move_to(x - 4.5, y)
        context.line_to(x + 4.5, y)
        context.move_to(x, y - 4.5)
        context.line_to(x, y + 4.5)
        context.stroke()
    return surface


def draw_zoom_out():
    surface, context = new_surface(32)
    x, y = magnifier(context)
    sign_bar(context, x - 4.5, y, x + 4.5, y, rgb('#d82020'))
    return surface


def draw_cross():
    surface, context = new_surface(24)
    context.set_line_cap(cairo.LINE_CAP_ROUND)
    for width, paint, offset in ((6.5, (0, 0, 0, 0.30), 1.0), (6.5, rgb('#5a0808', 0.95), 0.0),
                                 (4.5, rgb('#e42a2a'), 0.0)):
        context.set_source_rgba(*paint)
        context.set_line_width(width)
        context.move_to(5 + offset, 5 + offset)
        context.line_to(19 + offset, 19 + offset)
        context.move_to(19 + offset, 5 + offset)
        context.line_to(5 + offset, 19 + offset)
        context.stroke()
    # A touch of highlight on the upper edges.
    context.set_source_rgba(1, 1, 1, 0.25)
    context.set_line_width(1.2)
    context.move_to(6.2, 4.6)
    context.line_to(11.5, 9.9)
    context.move_to(17.8, 4.6)
    context.line_to(12.5, 9.9)
    context.stroke()
    return surface


# ---------------------------------------------------------------- application icon

APPLICATION_ID = 'org.skylumen.Skylumen'
APPLICATION_ICON_SIZES = (48, 128, 256)
# The scalable icon's nominal size in pixels.
APPLICATION_SVG_SIZE = 256

# The cube seen from above and in front, on a 64 x 64 grid: the top corner, the near corner
# where the three visible faces meet, and the bottom corner.
CUBE_TOP, CUBE_NEAR, CUBE_BOTTOM = (32.0, 7.0), (32.0, 31.0), (32.0, 57.0)
CUBE_LEFT_TOP, CUBE_RIGHT_TOP = (10.0, 19.0), (54.0, 19.0)
CUBE_LEFT_BOTTOM, CUBE_RIGHT_BOTTOM = (10.0, 45.0), (54.0, 45.0)

# The horizon's mountains across the two side faces: (t, v), t from 0 (left edge of the left
# face) to 2 (right edge of the right face), v from 0 (top of the face) to 1 (bottom).
MOUNTAINS = [(0.0, 0.56), (0.14, 0.44), (0.3, 0.53), (0.52, 0.34), (0.74, 0.5), (0.9, 0.44),
             (1.0, 0.48), (1.18, 0.56), (1.42, 0.37), (1.62, 0.5), (1.8, 0.43), (2.0, 0.55)]
HILLS = [(0.0, 0.7), (0.25, 0.64), (0.55, 0.7), (0.8, 0.66), (1.0, 0.69), (1.3, 0.63),
         (1.6, 0.7), (1.85, 0.65), (2.0, 0.68)]

# The orbit around the cube: an ellipse, and the arc of it drawn in front of the cube.
ORBIT_CENTRE, ORBIT_RADII = (32.0, 38.0), (29.5, 10.0)
ORBIT_FRONT = (0.06 * math.pi, 0.80 * math.pi)


def face_matrix(origin, across, down):
    """The transform that maps the unit square (u across, v down) onto a face."""
    return cairo.Matrix(across[0] - origin[0], across[1] - origin[1],
                        down[0] - origin[0], down[1] - origin[1], origin[0], origin[1])


def profile_path(context, points, first, last, bottom):
    """The area under a profile of (t, v) points, for t from `first` to `first` + 1, in face
    coordinates (the profile moved left by `first`), closed along v = `bottom`."""
    inside = [(t - first, v) for t, v in points if first <= t <= last]
    context.move_to(inside[0][0], bottom)
    for u, v in inside:
        context.line_to(u, v)
    context.line_to(inside[-1][0], bottom)
    context.close_path()


def side_face(context, matrix, first, shade):
    """One side face: sky, mountains, hills, the part of the panorama's horizon from
    t = `first` to `first` + 1; `shade` darkens the face turned from the light."""
    context.save()
    context.transform(matrix)
    context.rectangle(0, 0, 1, 1)
    context.clip()
    context.set_source(vertical_gradient(0, 1, 0, 0.6, rgb('#2f78d8'), rgb('#bfe4ff')))
    context.paint()
    if first == 1.0:
        # The sun, low over the right face's mountains.
        sun = cairo.RadialGradient(0.68, 0.24, 0.02, 0.68, 0.24, 0.16)
        sun.add_color_stop_rgba(0, *rgb('#fffbe0'))
        sun.add_color_stop_rgba(0.45, *rgb('#ffd84a'))
        sun.add_color_stop_rgba(1, *rgb('#ffd84a', 0.0))
        context.set_source(sun)
        context.paint()
    profile_path(context, MOUNTAINS, first, first + 1, 1.0)
    context.set_source(vertical_gradient(0, 1, 0.34, 0.7, rgb('#8a93b8'), rgb('#4d5a86')))
    context.fill()
    profile_path(context, HILLS, first, first + 1, 1.0)
    context.set_source(vertical_gradient(0, 1, 0.62, 1.0, rgb('#7bd35a'), rgb('#2a7a2c')))
    context.fill()
    context.set_source_rgba(0, 0, 0, shade)
    context.paint()
    context.restore()


def top_face(context):
    """The zenith: deep blue, lighter towards the middle, with a wisp of cloud."""
    context.save()
    context.transform(face_matrix(CUBE_LEFT_TOP, CUBE_TOP, CUBE_NEAR))
    context.rectangle(0, 0, 1, 1)
    context.clip()
    sky = cairo.RadialGradient(0.5, 0.5, 0.05, 0.5, 0.5, 0.75)
    sky.add_color_stop_rgba(0, *rgb('#6fb4ff'))
    sky.add_color_stop_rgba(1, *rgb('#1b4fa8'))
    context.set_source(sky)
    context.paint()
    # One path for the three puffs, so that their overlaps are not painted twice.
    for x, y, r in ((0.36, 0.58, 0.13), (0.5, 0.52, 0.16), (0.64, 0.6, 0.12)):
        context.new_sub_path()
        context.arc(x, y, r, 0, 2 * math.pi)
    context.set_fill_rule(cairo.FILL_RULE_WINDING)
    context.set_source_rgba(1, 1, 1, 0.55)
    context.fill()
    context.restore()


def orbit_arc(context, start, end):
    cx, cy = ORBIT_CENTRE
    rx, ry = ORBIT_RADII
    context.save()
    context.translate(cx, cy)
    context.scale(rx, ry)
    context.new_path()
    context.arc(0, 0, 1, start, end)
    context.restore()


def orbit_stroke(context, start, end):
    """The orbit's band between two angles: a dark edge under a lighter middle."""
    context.save()
    context.set_line_cap(cairo.LINE_CAP_ROUND)
    for width, colour in ((5.2, rgb('#6b3d00', 0.92)), (3.0, rgb('#ffb52e'))):
        orbit_arc(context, start, end)
        context.set_source_rgba(*colour)
        context.set_line_width(width)
        context.stroke()
    context.restore()


def orbit_head(context):
    """The arrow head at the end of the front arc, pointing along the orbit."""
    cx, cy = ORBIT_CENTRE
    rx, ry = ORBIT_RADII
    angle = ORBIT_FRONT[1]
    x, y = cx + rx * math.cos(angle), cy + ry * math.sin(angle)
    dx, dy = -rx * math.sin(angle), ry * math.cos(angle)
    length = math.hypot(dx, dy)
    dx, dy = dx / length, dy / length
    tip = (x + dx * 7.0, y + dy * 7.0)
    polygon(context, [tip, (x - dy * 5.0 - dx * 1.0, y + dx * 5.0 - dy * 1.0),
                      (x + dy * 5.0 - dx * 1.0, y - dx * 5.0 - dy * 1.0)])
    context.set_line_join(cairo.LINE_JOIN_ROUND)
    fill_with_outline(context, rgb('#ffb52e'), rgb('#6b3d00', 0.92), 1.2)


def cube_outline(context):
    polygon(context, [CUBE_TOP, CUBE_RIGHT_TOP, CUBE_RIGHT_BOTTOM, CUBE_BOTTOM, CUBE_LEFT_BOTTOM, CUBE_LEFT_TOP])


def draw_application_icon_on(context):
    """The application icon on a 64 x 64 grid: a panorama cube (sky above, a landscape around
    its sides) with an orbit arrow around it, for looking all the way round."""
    context.set_antialias(cairo.ANTIALIAS_BEST)
    # The ground shadow under the cube.
    shadow = cairo.RadialGradient(0, 0, 1, 0, 0, 22)
    shadow.add_color_stop_rgba(0, 0, 0, 0, 0.38)
    shadow.add_color_stop_rgba(1, 0, 0, 0, 0.0)
    context.save()
    context.translate(32, 58.5)
    context.scale(1.0, 0.18)
    context.arc(0, 0, 22, 0, 2 * math.pi)
    context.set_source(shadow)
    context.fill()
    context.restore()
    # The orbit's far side passes behind the cube.
    orbit_stroke(context, ORBIT_FRONT[1] + 0.12 * math.pi, 2 * math.pi + ORBIT_FRONT[0] - 0.12 * math.pi)
    soft_shadow(context, cube_outline, 1.5, 0.7)
    side_face(context, face_matrix(CUBE_LEFT_TOP, CUBE_NEAR, CUBE_LEFT_BOTTOM), 0.0, 0.16)
    side_face(context, face_matrix(CUBE_NEAR, CUBE_RIGHT_TOP, CUBE_BOTTOM), 1.0, 0.0)
    top_face(context)
    # A light line along the three near edges, and a dark outline around the cube.
    context.set_line_join(cairo.LINE_JOIN_ROUND)
    context.set_line_cap(cairo.LINE_CAP_ROUND)
    context.move_to(*CUBE_LEFT_TOP)
    context.line_to(*CUBE_NEAR)
    context.line_to(*CUBE_RIGHT_TOP)
    context.move_to(*CUBE_NEAR)
    context.line_to(*CUBE_BOTTOM)
    context.set_source_rgba(1, 1, 1, 0.7)
    context.set_line_width(1.0)
    context.stroke()
    cube_outline(context)
    context.set_source_rgba(*rgb('#0d2540', 0.95))
    context.set_line_width(1.4)
    context.stroke()
    # The orbit's near side, in front of the cube, ending in the arrow head.
    orbit_stroke(context, ORBIT_FRONT[0], ORBIT_FRONT[1])
    orbit_head(context)


def draw_application_icon(size):
    def draw():
        surface, context = new_surface(size)
        context.scale(size / 64.0, size / 64.0)
        draw_application_icon_on(context)
        return surface
    return draw


def write_application_svg(path):
    """The scalable icon: the same drawing as vector paths."""
    surface = cairo.SVGSurface(path, APPLICATION_SVG_SIZE, APPLICATION_SVG_SIZE)
    surface.set_document_unit(cairo.SVGUnit.PX)
    context = cairo.Context(surface)
    context.scale(APPLICATION_SVG_SIZE / 64.0, APPLICATION_SVG_SIZE / 64.0)
    draw_application_icon_on(context)
    surface.finish()


IMAGES = [
    ('SGUI_bkg', 16, draw_background),
    ('SGUI_bkg_lit', 16, draw_background_lit),
    ('folderopen', 32, draw_folder_open),
    ('play_ico', 32, draw_play),
    ('stop_playing', 32, draw_stop_playing),
    ('moving', 32, draw_moving),
    ('not_moving', 32, draw_not_moving),
    ('full_screen', 32, draw_full_screen),
    ('down_ico', 64, draw_arrow(math.pi)),
    ('up_ico', 64, draw_arrow(0.0)),
    ('left_ico', 64, draw_arrow(-math.pi / 2)),
    ('right_ico', 64, draw_arrow(math.pi / 2)),
    ('zoomin', 32, draw_zoom_in),
    ('zoomout', 32, draw_zoom_out),
    ('cross', 24, draw_cross),
]


# ---------------------------------------------------------------- output

def ensure_not_opaque(surface):
    """cairo writes a fully opaque surface as RGB; every image here keeps a clear margin."""
    surface.flush()
    data = surface.get_data()
    alpha_index = 3 if sys.byteorder == 'little' else 0
    if all(data[i] == 255 for i in range(alpha_index, len(data), 4)):
        raise SystemExit('image is fully opaque and would not be stored as RGBA')


# The overlay images' scales and the suffix of their file names.
OVERLAY_SCALES = ((1, ''), (2, '_2x'))


def write_overlay_images(directory, scale, suffix):
    """Writes the overlay's images at `scale` under `directory`; gives the names written."""
    global SCALE
    written = []
    SCALE = scale
    try:
        for name, size, draw in IMAGES:
            surface = draw()
            assert surface.get_width() == size * scale and surface.get_height() == size * scale, name
            ensure_not_opaque(surface)
            surface.write_to_png(os.path.join(directory, name + suffix + '.png'))
            written.append(name + suffix + '.png')
    finally:
        SCALE = 1
    return written


def write_all(directory):
    """Writes every image under `directory` (the icons into its icons/ folder) and gives the
    paths written, relative to `directory`."""
    written = write_overlay_images(directory, 1, '')
    icons = os.path.join(directory, 'icons')
    os.makedirs(icons, exist_ok=True)
    for size in APPLICATION_ICON_SIZES:
        surface = draw_application_icon(size)()
        ensure_not_opaque(surface)
        name = os.path.join('icons', '%s-%d.png' % (APPLICATION_ID, size))
        surface.write_to_png(os.path.join(directory, name))
        written.append(name)
    name = os.path.join('icons', APPLICATION_ID + '.svg')
    write_application_svg(os.path.join(directory, name))
    written.append(name)
    # After the SVG, whose element names count the surfaces made before it.
    for scale, suffix in OVERLAY_SCALES[1:]:
        written += write_overlay_images(directory, scale, suffix)
    return written


def nine_patch_button(background, icon, border=4):
    """A button as the overlay draws it: the background's outer texels as the border, its
    middle stretched over the rest, the icon inside the border."""
    size = icon.get_width() + 2 * border
    button = cairo.ImageSurface(cairo.FORMAT_ARGB32, size, size)
    context = cairo.Context(button)
    source = background.get_width()
    middle_source, middle_target = source - 2 * border, size - 2 * border
    spans = [(0, border, 0, border), (border, middle_source, border, middle_target),
             (source - border, border, size - border, border)]
    for sx, sw, tx, tw in spans:
        for sy, sh, ty, th in spans:
            context.save()
            context.rectangle(tx, ty, tw, th)
            context.clip()
            context.translate(tx, ty)
            context.scale(tw / sw, th / sh)
            context.set_source_surface(background, -sx, -sy)
            context.get_source().set_extend(cairo.EXTEND_PAD)
            context.paint()
            context.restore()
    context.set_source_surface(icon, border, border)
    context.paint()
    return button


def write_preview(path, directory):
    """Row 1: each image on a checkerboard; rows 2 and 3: each icon on the button
    background and on the lit background, over a sky-like colour."""
    scale, gap = 6, 12
    surfaces = [(name, cairo.ImageSurface.create_from_png(os.path.join(directory, name + '.png')))
                for name, _, _ in IMAGES]
    backgrounds = [s for name, s in surfaces if name.startswith('SGUI_bkg')]
    icons = [s for name, s in surfaces if not name.startswith('SGUI_bkg')]
    width = sum((s.get_width() + 8) * scale + gap for s in icons) + gap
    height = (72 * scale + gap) * 3 + gap
    preview = cairo.ImageSurface(cairo.FORMAT_RGB24, width, height)
    context = cairo.Context(preview)
    context.set_source_rgb(0.3, 0.35, 0.4)
    context.paint()

    def place(surface, x, top, checker):
        w, h = surface.get_width() * scale, surface.get_height() * scale
        if checker:
            for cy in range(0, h, 12):
                for cx in range(0, w, 12):
                    shade = 0.8 if (cx + cy) // 12 % 2 else 0.6
                    context.set_source_rgb(shade, shade, shade)
                    context.rectangle(x + cx, top + cy, min(12, w - cx), min(12, h - cy))
                    context.fill()
        else:
            context.set_source_rgb(0.45, 0.6, 0.75)
            context.rectangle(x, top, w, h)
            context.fill()
        context.save()
        context.translate(x, top)
        context.scale(scale, scale)
        context.set_source_surface(surface, 0, 0)
        context.get_source().set_filter(cairo.FILTER_NEAREST)
        context.paint()
        context.restore()
        return w

    x = gap
    for _, surface in surfaces:
        x += place(surface, x, gap, True) + gap
    for row, background in enumerate(backgrounds):
        x = gap
        top = gap + (row + 1) * (72 * scale + gap)
        for icon in icons:
            x += place(nine_patch_button(background, icon), x, top, False) + gap
    preview.write_to_png(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--output', default=HERE, help='folder for the PNG files (default: beside this script)')
    parser.add_argument('--check', action='store_true',
                        help='draw into a temporary folder and compare with the stored files byte by byte')
    parser.add_argument('--preview', help='also write an enlarged preview of all images to this PNG')
    arguments = parser.parse_args()

    if arguments.check:
        with tempfile.TemporaryDirectory() as scratch:
            written = write_all(scratch)
            different = []
            for name in written:
                with open(os.path.join(scratch, name), 'rb') as fresh:
                    fresh_bytes = fresh.read()
                try:
                    with open(os.path.join(arguments.output, name), 'rb') as existing:
                        same = existing.read() == fresh_bytes
                except OSError:
                    same = False
                if not same:
                    different.append(name)
        if different:
            print('differs from a fresh drawing: ' + ', '.join(different))
            return 1
        print('%d images identical to a fresh drawing' % len(written))
        return 0

    write_all(arguments.output)
    if arguments.preview:
        write_preview(arguments.preview, arguments.output)
    return 0


if __name__ == '__main__':
    sys.exit(main())
