#!/usr/bin/python3
"""Draws every bitmap of the avionics stack and writes them as Windows BMP files.

    /usr/bin/python3 resources/artwork/draw_bitmaps.py [--output DIR] [--preview DIR]

The faces are drawn with cairo (antialiased vectors, DejaVu Sans labels), then
reduced to 8-bit colour tables by our own deterministic quantiser; the two
seven-segment strips stay 24-bit. The output depends only on the program, the
cairo library and the DejaVu fonts, never on time or chance, so that the
committed bitmaps can be checked by regenerating them.

Icon frames are cut from the face drawn in the matching state, so a frame lies
seamlessly on its background. All bitmaps of one gauge share one colour table.

Pure black (0, 0, 0) is drawn transparent by the host: it appears only where the
cockpit panel must show through (the corners around the round fuel computer
and the DME icons, which are black by design). Everything dark that must be
seen is at least (8, 8, 8).
"""

import argparse
import bisect
import math
import os
import struct
import sys
from collections import Counter

import cairo

FONT_FAMILY = "DejaVu Sans"
FONT_FILES = ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
              "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")

# ---------------------------------------------------------------------------
# Colours (0-255 per channel)
# ---------------------------------------------------------------------------

PANEL = (46, 47, 50)          # the faceplates' paint
PANEL_LIGHT = (86, 88, 92)    # bevel highlight
PANEL_DARK = (20, 20, 22)     # bevel shadow
LABEL = (232, 232, 226)       # white silk-screen lettering
LABEL_DIM = (168, 170, 168)
WINDOW = (12, 12, 13)         # dark display and drum windows
DRUM_BLACK = (10, 10, 10)     # the seven-segment drums' black
AMBER = (236, 128, 16)        # seven-segment drum figures
TRANSPARENT = (0, 0, 0)


def rgb(colour, alpha=None):
    r, g, b = (channel / 255.0 for channel in colour)
    return (r, g, b) if alpha is None else (r, g, b, alpha)


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


# ---------------------------------------------------------------------------
# Canvas
# ---------------------------------------------------------------------------

class Canvas:
    """An RGB drawing surface of one bitmap's size."""

    def __init__(self, width, height, fill=PANEL):
        self.width = width
        self.height = height
        self.surface = cairo.ImageSurface(cairo.FORMAT_RGB24, width, height)
        self.ctx = cairo.Context(self.surface)
        options = cairo.FontOptions()
        options.set_antialias(cairo.ANTIALIAS_GRAY)
        options.set_hint_style(cairo.HINT_STYLE_NONE)
        options.set_hint_metrics(cairo.HINT_METRICS_OFF)
        self.ctx.set_font_options(options)
        self.ctx.set_source_rgb(*rgb(fill))
        self.ctx.paint()

    def pixels(self, x=0, y=0, width=None, height=None):
        """Rows of 0xRRGGBB values of the rectangle, top row first."""
        width = self.width if width is None else width
        height = self.height if height is None else height
        self.surface.flush()
        stride = self.surface.get_stride()
        words = memoryview(self.surface.get_data()).cast("I")
        per_row = stride // 4
        return [[word & 0xFFFFFF for word in words[(y + row) * per_row + x:(y + row) * per_row + x + width]]
                for row in range(height)]


class Image:
    """A finished bitmap: its rows of 0xRRGGBB pixels, top row first."""

    def __init__(self, rows):
        self.rows = rows
        self.height = len(rows)
        self.width = len(rows[0])


def solid(width, height, colour):
    value = (colour[0] << 16) | (colour[1] << 8) | colour[2]
    return Image([[value] * width for _ in range(height)])


# ---------------------------------------------------------------------------
# Drawing primitives
# ---------------------------------------------------------------------------

def rounded_rect(ctx, x, y, w, h, r):
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    ctx.close_path()


def fill_rect(ctx, x, y, w, h, colour):
    ctx.rectangle(x, y, w, h)
    ctx.set_source_rgb(*rgb(colour))
    ctx.fill()


def polar(cx, cy, radius, degrees):
    """A point at an angle measured clockwise from twelve o'clock."""
    angle = math.radians(degrees)
    return cx + radius * math.sin(angle), cy - radius * math.cos(angle)


def label(ctx, text, x, y, size, colour=LABEL, bold=True, anchor="centre"):
    """Text whose ink is centred on (x, y), or starts or ends there."""
    ctx.select_font_face(FONT_FAMILY, cairo.FONT_SLANT_NORMAL,
                         cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(size)
    x_bearing, y_bearing, width, height, _, _ = ctx.text_extents(text)
    if anchor == "centre":
        left = x - width / 2
    elif anchor == "left":
        left = x
    else:
        left = x - width
    ctx.move_to(left - x_bearing, y - height / 2 - y_bearing)
    ctx.set_source_rgb(*rgb(colour))
    ctx.show_text(text)


def faceplate(ctx, x, y, w, h, colour=PANEL):
    """A painted plate with a bevelled edge."""
    fill_rect(ctx, x, y, w, h, colour)
    ctx.set_line_width(2)
    ctx.set_source_rgb(*rgb(PANEL_LIGHT))
    ctx.move_to(x + 1, y + h - 1)
    ctx.line_to(x + 1, y + 1)
    ctx.line_to(x + w - 1, y + 1)
    ctx.stroke()
    ctx.set_source_rgb(*rgb(PANEL_DARK))
    ctx.move_to(x + w - 1, y + 1)
    ctx.line_to(x + w - 1, y + h - 1)
    ctx.line_to(x + 1, y + h - 1)
    ctx.stroke()


def screw(ctx, cx, cy, r=6.0, slot_degrees=35.0):
    ctx.arc(cx, cy + 0.8, r + 0.8, 0, 2 * math.pi)
    ctx.set_source_rgb(*rgb(PANEL_DARK))
    ctx.fill()
    gradient = cairo.RadialGradient(cx - r * 0.35, cy - r * 0.35, r * 0.1, cx, cy, r)
    gradient.add_color_stop_rgb(0, *rgb((205, 205, 208)))
    gradient.add_color_stop_rgb(1, *rgb((96, 96, 100)))
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    ctx.set_source(gradient)
    ctx.fill()
    x0, y0 = polar(cx, cy, r * 0.8, slot_degrees)
    x1, y1 = polar(cx, cy, r * 0.8, slot_degrees + 180)
    ctx.move_to(x0, y0)
    ctx.line_to(x1, y1)
    ctx.set_line_width(max(1.2, r * 0.28))
    ctx.set_source_rgb(*rgb((40, 40, 42)))
    ctx.stroke()


def corner_screws(ctx, x, y, w, h, inset=11, r=5.5):
    for index, (sx, sy) in enumerate(((x + inset, y + inset), (x + w - inset, y + inset),
                                      (x + inset, y + h - inset), (x + w - inset, y + h - inset))):
        screw(ctx, sx, sy, r, 20 + 40 * index)


def window(ctx, x, y, w, h, r=4, inside=WINDOW, rim=3):
    """A dark recessed display window; (x, y, w, h) is its dark inside."""
    rounded_rect(ctx, x - rim, y - rim, w + 2 * rim, h + 2 * rim, r + rim)
    gradient = cairo.LinearGradient(0, y - rim, 0, y + h + rim)
    gradient.add_color_stop_rgb(0, *rgb(PANEL_DARK))
    gradient.add_color_stop_rgb(1, *rgb(PANEL_LIGHT))
    ctx.set_source(gradient)
    ctx.fill()
    rounded_rect(ctx, x, y, w, h, r)
    ctx.set_source_rgb(*rgb(inside))
    ctx.fill()


def knurled_knob(ctx, cx, cy, r, pointer_degrees=None, ridges=None, cap=(58, 58, 62),
                 body=(22, 22, 24), pointer=LABEL, shadow=True):
    """A round knob seen from the front: knurled skirt, shaded cap, pointer line."""
    if shadow:
        ctx.arc(cx + 1.2, cy + 1.8, r + 0.5, 0, 2 * math.pi)
        ctx.set_source_rgb(*rgb((16, 16, 17)))
        ctx.fill()
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    ctx.set_source_rgb(*rgb(body))
    ctx.fill()
    count = ridges or max(12, int(r * 1.6))
    ctx.set_line_width(max(0.8, r * 0.06))
    ctx.set_source_rgb(*rgb(mix(body, (110, 110, 115), 0.55)))
    for index in range(count):
        degrees = 360.0 * index / count
        x0, y0 = polar(cx, cy, r * 0.80, degrees)
        x1, y1 = polar(cx, cy, r * 0.98, degrees)
        ctx.move_to(x0, y0)
        ctx.line_to(x1, y1)
    ctx.stroke()
    gradient = cairo.RadialGradient(cx - r * 0.3, cy - r * 0.35, r * 0.05, cx, cy, r * 0.78)
    gradient.add_color_stop_rgb(0, *rgb(mix(cap, (255, 255, 255), 0.35)))
    gradient.add_color_stop_rgb(1, *rgb(mix(cap, (0, 0, 0), 0.45)))
    ctx.arc(cx, cy, r * 0.76, 0, 2 * math.pi)
    ctx.set_source(gradient)
    ctx.fill()
    if pointer_degrees is not None:
        x0, y0 = polar(cx, cy, r * 0.22, pointer_degrees)
        x1, y1 = polar(cx, cy, r * 0.92, pointer_degrees)
        ctx.move_to(x0, y0)
        ctx.line_to(x1, y1)
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        ctx.set_line_width(max(1.6, r * 0.13))
        ctx.set_source_rgb(*rgb(pointer))
        ctx.stroke()
        ctx.set_line_cap(cairo.LINE_CAP_BUTT)


def concentric_knobs(ctx, cx, cy, outer, inner):
    """The large tuning knob: an outer knob with a smaller one on its shaft."""
    knurled_knob(ctx, cx, cy, outer, cap=(40, 40, 44))
    knurled_knob(ctx, cx, cy, inner, pointer_degrees=None, cap=(64, 64, 68), shadow=True)


def ticks(ctx, cx, cy, r0, r1, degrees_list, colour=LABEL, width=1.6):
    ctx.set_line_width(width)
    ctx.set_source_rgb(*rgb(colour))
    for degrees in degrees_list:
        x0, y0 = polar(cx, cy, r0, degrees)
        x1, y1 = polar(cx, cy, r1, degrees)
        ctx.move_to(x0, y0)
        ctx.line_to(x1, y1)
    ctx.stroke()


def push_button(ctx, x, y, w, h, pressed, colour=(52, 52, 56), text=None, text_colour=LABEL,
                text_size=9.0, background=PANEL):
    """A rectangular push button in its own box; pressed sinks it into the panel."""
    fill_rect(ctx, x, y, w, h, background)
    rounded_rect(ctx, x + 1, y + 1, w - 2, h - 2, 3)
    ctx.set_source_rgb(*rgb(PANEL_DARK))
    ctx.fill()
    inset = 2.5 if pressed else 1.5
    drop = 1.0 if pressed else 0.0
    bx, by, bw, bh = x + inset, y + inset + drop, w - 2 * inset, h - 2 * inset - (1.0 if not pressed else 0.0)
    top = mix(colour, (255, 255, 255), 0.10 if pressed else 0.30)
    bottom = mix(colour, (0, 0, 0), 0.30 if pressed else 0.20)
    gradient = cairo.LinearGradient(0, by, 0, by + bh)
    gradient.add_color_stop_rgb(0, *rgb(top))
    gradient.add_color_stop_rgb(1, *rgb(bottom))
    rounded_rect(ctx, bx, by, bw, bh, 2.5)
    ctx.set_source(gradient)
    ctx.fill()
    if not pressed:
        ctx.set_line_width(1)
        ctx.set_source_rgb(*rgb(mix(colour, (255, 255, 255), 0.45)))
        ctx.move_to(bx + 2.5, by + 0.5)
        ctx.line_to(bx + bw - 2.5, by + 0.5)
        ctx.stroke()
    if text:
        label(ctx, text, x + w / 2, by + bh / 2, text_size,
              mix(text_colour, (0, 0, 0), 0.15) if pressed else text_colour)


def lamp(ctx, cx, cy, r, lit_colour, lit, bezel=True):
    """A round indicator lens in a metal bezel, lit or dark."""
    if bezel:
        gradient = cairo.LinearGradient(0, cy - r - 4, 0, cy + r + 4)
        gradient.add_color_stop_rgb(0, *rgb((180, 180, 184)))
        gradient.add_color_stop_rgb(1, *rgb((70, 70, 74)))
        ctx.arc(cx, cy, r + 4, 0, 2 * math.pi)
        ctx.set_source(gradient)
        ctx.fill()
        ctx.arc(cx, cy, r + 1, 0, 2 * math.pi)
        ctx.set_source_rgb(*rgb((18, 18, 19)))
        ctx.fill()
    if lit:
        # The light spills onto the bezel.
        halo = cairo.RadialGradient(cx, cy, r, cx, cy, r + (8 if bezel else 4))
        halo.add_color_stop_rgba(0, *rgb(lit_colour, 0.65))
        halo.add_color_stop_rgba(1, *rgb(lit_colour, 0.0))
        ctx.arc(cx, cy, r + (8 if bezel else 4), 0, 2 * math.pi)
        ctx.set_source(halo)
        ctx.fill()
    gradient = cairo.RadialGradient(cx - r * 0.25, cy - r * 0.3, r * 0.05, cx, cy, r)
    if lit:
        gradient.add_color_stop_rgb(0, *rgb(mix(lit_colour, (255, 255, 255), 0.75)))
        gradient.add_color_stop_rgb(0.45, *rgb(lit_colour))
        gradient.add_color_stop_rgb(1, *rgb(mix(lit_colour, (0, 0, 0), 0.35)))
    else:
        dark = mix(lit_colour, (14, 14, 14), 0.78)
        gradient.add_color_stop_rgb(0, *rgb(mix(dark, (255, 255, 255), 0.18)))
        gradient.add_color_stop_rgb(1, *rgb(mix(dark, (0, 0, 0), 0.3)))
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    ctx.set_source(gradient)
    ctx.fill()
    # A glint on the glass.
    ctx.save()
    ctx.translate(cx - r * 0.35, cy - r * 0.45)
    ctx.scale(r * 0.32, r * 0.18)
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.restore()
    ctx.set_source_rgba(1, 1, 1, 0.55 if lit else 0.22)
    ctx.fill()


def toggle_switch(ctx, cx, cy, up=True, scale=1.0):
    """A bat-handle toggle switch seen from the front."""
    ctx.arc(cx, cy, 7 * scale, 0, 2 * math.pi)
    ctx.set_source_rgb(*rgb((150, 150, 155)))
    ctx.fill()
    ctx.arc(cx, cy, 4.5 * scale, 0, 2 * math.pi)
    ctx.set_source_rgb(*rgb((60, 60, 64)))
    ctx.fill()
    direction = -1 if up else 1
    tip_y = cy + direction * 12 * scale
    ctx.move_to(cx - 2.2 * scale, cy)
    ctx.line_to(cx - 3.2 * scale, tip_y)
    ctx.line_to(cx + 3.2 * scale, tip_y)
    ctx.line_to(cx + 2.2 * scale, cy)
    ctx.close_path()
    gradient = cairo.LinearGradient(cx - 3 * scale, 0, cx + 3 * scale, 0)
    gradient.add_color_stop_rgb(0, *rgb((120, 120, 125)))
    gradient.add_color_stop_rgb(0.4, *rgb((235, 235, 238)))
    gradient.add_color_stop_rgb(1, *rgb((110, 110, 115)))
    ctx.set_source(gradient)
    ctx.fill()
    ctx.arc(cx, tip_y, 3.4 * scale, 0, 2 * math.pi)
    ctx.set_source(gradient)
    ctx.fill()


def double_arrow(ctx, cx, cy, half_width, colour=LABEL):
    """The transfer symbol: an arrow pointing both ways."""
    ctx.set_source_rgb(*rgb(colour))
    ctx.set_line_width(1.6)
    ctx.move_to(cx - half_width + 3, cy)
    ctx.line_to(cx + half_width - 3, cy)
    ctx.stroke()
    for sign in (-1, 1):
        tip = cx + sign * half_width
        ctx.move_to(tip, cy)
        ctx.line_to(tip - sign * 4.5, cy - 3.5)
        ctx.line_to(tip - sign * 4.5, cy + 3.5)
        ctx.close_path()
        ctx.fill()


# ---------------------------------------------------------------------------
# Seven-segment figures
# ---------------------------------------------------------------------------

SEGMENTS_OF_DIGIT = ["abcdef", "bc", "abged", "abgcd", "fgbc", "afgcd", "afgedc", "abc", "abcdefg", "abcdfg"]


def seven_segment_digit(ctx, digit, x, y, w, h, thickness, colour, slant=0.08):
    """One figure whose segments fill the box (x, y, w, h) from top to bottom."""
    t = thickness
    gap = t * 0.12
    mid = y + h / 2.0

    def skew(px, py):
        return px + slant * (mid - py), py

    def horizontal(top):
        cy = top + t / 2
        return [(x + t / 2 + gap, cy), (x + t + gap, cy - t / 2), (x + w - t - gap, cy - t / 2),
                (x + w - t / 2 - gap, cy), (x + w - t - gap, cy + t / 2), (x + t + gap, cy + t / 2)]

    def vertical(left, top, bottom):
        cx = left + t / 2
        return [(cx, top + gap), (cx + t / 2, top + t / 2 + gap), (cx + t / 2, bottom - t / 2 - gap),
                (cx, bottom - gap), (cx - t / 2, bottom - t / 2 - gap), (cx - t / 2, top + t / 2 + gap)]

    upper_top, lower_bottom = y + t / 2, y + h - t / 2
    shapes = {
        "a": horizontal(y),
        "g": horizontal(mid - t / 2),
        "d": horizontal(y + h - t),
        "f": vertical(x, upper_top, mid),
        "b": vertical(x + w - t, upper_top, mid),
        "e": vertical(x, mid, lower_bottom),
        "c": vertical(x + w - t, mid, lower_bottom),
    }
    ctx.set_source_rgb(*rgb(colour))
    for segment in SEGMENTS_OF_DIGIT[digit]:
        points = [skew(px, py) for px, py in shapes[segment]]
        ctx.move_to(*points[0])
        for point in points[1:]:
            ctx.line_to(*point)
        ctx.close_path()
        ctx.fill()


# ---------------------------------------------------------------------------
# Digit strips
# ---------------------------------------------------------------------------

def transponder_strip():
    """273: white figures 0 to 9 on a dark grey drum, 27 x 36 per cell."""
    cell_width, cell_height = 27, 36
    canvas = Canvas(cell_width, cell_height * 10, fill=(50, 50, 53))
    ctx = canvas.ctx
    for digit in range(10):
        top = digit * cell_height
        # The drum's curvature: darker towards the cell's upper and lower edges.
        gradient = cairo.LinearGradient(0, top, 0, top + cell_height)
        gradient.add_color_stop_rgb(0, *rgb((26, 26, 28)))
        gradient.add_color_stop_rgb(0.5, *rgb((58, 58, 61)))
        gradient.add_color_stop_rgb(1, *rgb((26, 26, 28)))
        ctx.rectangle(0, top, cell_width, cell_height)
        ctx.set_source(gradient)
        ctx.fill()
        label(ctx, str(digit), cell_width / 2, top + cell_height / 2, 27, (244, 244, 240))
    return Image(canvas.pixels())


def seven_segment_strip(first, cell_width):
    """305 and 310: amber figures on black, ten cells of 75 pixels; 310 shows 10 to 19."""
    cell_height = 75
    canvas = Canvas(cell_width, cell_height * 10, fill=DRUM_BLACK)
    digit_width, digit_height, thickness, spacing = 31, 55, 8.0, 14
    for value in range(first, first + 10):
        top = (value - first) * cell_height + (cell_height - digit_height) / 2
        figures = [int(character) for character in str(value)]
        total = len(figures) * digit_width + (len(figures) - 1) * spacing
        left = (cell_width - total) / 2
        for figure in figures:
            seven_segment_digit(canvas.ctx, figure, left, top, digit_width, digit_height, thickness, AMBER)
            left += digit_width + spacing
    return Image(canvas.pixels())


# ---------------------------------------------------------------------------
# RadioTrans: transponder, 887 x 220
# ---------------------------------------------------------------------------

TRANS_KNOB_CENTRE = (66.5, 80.0)
TRANS_KNOB_LABELS = ("OFF", "SBY", "ON", "ALT", "TST")
TRANS_KNOB_DEGREES = (-116, -58, 0, 58, 116)
TRANS_LAMP_CENTRE = (232.0, 40.0)
TRANS_DRUM_X = (335, 478, 624, 771)   # the drum elements' positions
TRANS_DRUM_Y = 40
TRANS_DRUM_SIZE = (27, 36)


def transponder_face(knob_position=0, lamp_lit=False):
    canvas = Canvas(887, 220)
    ctx = canvas.ctx
    faceplate(ctx, 0, 0, 887, 220)
    corner_screws(ctx, 0, 0, 887, 220)

    # Mode knob with its five positions.
    cx, cy = TRANS_KNOB_CENTRE
    ticks(ctx, cx, cy, 33, 39, TRANS_KNOB_DEGREES)
    for text, degrees in zip(TRANS_KNOB_LABELS, TRANS_KNOB_DEGREES):
        lx, ly = polar(cx, cy, 49, degrees)
        label(ctx, text, lx, ly, 11)
    knurled_knob(ctx, cx, cy, 29, TRANS_KNOB_DEGREES[knob_position], ridges=28, cap=(54, 54, 58))
    label(ctx, "MODE", cx, 134, 9, LABEL_DIM)

    # Reply lamp in its bezel.
    lx, ly = TRANS_LAMP_CENTRE
    lamp(ctx, lx, ly, 15, (255, 84, 24), lamp_lit)
    label(ctx, "REPLY", lx, 78, 10)

    # IDENT push button below the lamp.
    push_button(ctx, 197, 120, 70, 40, False, text="IDENT", text_size=11)

    # The code window: one dark strip with a cut-out for each drum.
    drum_width, drum_height = TRANS_DRUM_SIZE
    window(ctx, 312, 24, 506, 68, r=6, inside=(24, 24, 26))
    label(ctx, "CODE", 565, 13, 9, LABEL_DIM)
    for x in TRANS_DRUM_X:
        window(ctx, x, TRANS_DRUM_Y, drum_width, drum_height, r=1, inside=WINDOW, rim=2)
        # A code selector knob under each figure.
        knurled_knob(ctx, x + drum_width / 2, 156, 25, None, ridges=30, cap=(50, 50, 54))
    label(ctx, "XPDR", 852, 58, 11, LABEL_DIM)
    return canvas


def transponder_bitmaps():
    face = transponder_face()
    knob_frames = [transponder_face(knob_position=position) for position in range(5)]
    lamp_face = transponder_face(lamp_lit=True)
    return [
        (272, Image(face.pixels())),
        (275, Image(lamp_face.pixels(194, 0, 76, 103))),
    ] + [(277 + position, Image(frame.pixels(0, 0, 133, 148))) for position, frame in enumerate(knob_frames)]


# ---------------------------------------------------------------------------
# RadioAudio: audio panel with marker lamps, 719 x 162
# ---------------------------------------------------------------------------

MARKER_LAMPS = (  # (left edge, letter, lit colour); each lamp 34 x 34 from y 17
    (47, "O", (46, 120, 255)),
    (92, "M", (255, 176, 0)),
    (138, "I", (250, 250, 244)),
)


def marker_lamp(ctx, left, top, letter, colour, lit):
    size = 34
    gradient = cairo.LinearGradient(0, top, 0, top + size)
    gradient.add_color_stop_rgb(0, *rgb((176, 176, 180)))
    gradient.add_color_stop_rgb(1, *rgb((72, 72, 76)))
    rounded_rect(ctx, left, top, size, size, 5)
    ctx.set_source(gradient)
    ctx.fill()
    rounded_rect(ctx, left + 3, top + 3, size - 6, size - 6, 3)
    ctx.set_source_rgb(*rgb((16, 16, 17)))
    ctx.fill()
    lens = cairo.RadialGradient(left + 13, top + 12, 1, left + 17, top + 17, 17)
    if lit:
        lens.add_color_stop_rgb(0, *rgb(mix(colour, (255, 255, 255), 0.7)))
        lens.add_color_stop_rgb(0.5, *rgb(colour))
        lens.add_color_stop_rgb(1, *rgb(mix(colour, (0, 0, 0), 0.3)))
    else:
        dark = mix(colour, (16, 16, 16), 0.8)
        lens.add_color_stop_rgb(0, *rgb(mix(dark, (255, 255, 255), 0.15)))
        lens.add_color_stop_rgb(1, *rgb(mix(dark, (0, 0, 0), 0.25)))
    rounded_rect(ctx, left + 4, top + 4, size - 8, size - 8, 2.5)
    ctx.set_source(lens)
    ctx.fill()
    letter_colour = mix(colour, (0, 0, 0), 0.7) if lit else mix(colour, (60, 60, 60), 0.55)
    label(ctx, letter, left + size / 2, top + size / 2, 15, letter_colour)


def audio_face(lit_lamp=None):
    canvas = Canvas(719, 162)
    ctx = canvas.ctx
    faceplate(ctx, 0, 0, 719, 162)
    corner_screws(ctx, 0, 0, 719, 162, inset=10, r=5)
    for index, (left, letter, colour) in enumerate(MARKER_LAMPS):
        marker_lamp(ctx, left, 17, letter, colour, index == lit_lamp)
    label(ctx, "MARKER", 109.5, 62, 9, LABEL_DIM)

    # Marker sensitivity switch.
    label(ctx, "HI", 80, 92, 9)
    label(ctx, "LO", 80, 128, 9)
    toggle_switch(ctx, 109.5, 110, up=True)
    label(ctx, "TEST", 145, 92, 8, LABEL_DIM)

    # Receiver selectors: one push button per receiver, speaker row and phone row.
    receivers = ("COM 1", "COM 2", "COM 3", "NAV 1", "NAV 2", "DME", "ADF", "MKR")
    label(ctx, "SPKR", 214, 42, 8, LABEL_DIM)
    label(ctx, "PHONE", 214, 84, 8, LABEL_DIM)
    for index, text in enumerate(receivers):
        x = 240 + index * 56
        label(ctx, text, x + 23, 16, 8.5)
        push_button(ctx, x, 28, 46, 28, index in (0, 3, 7), text=None)
        push_button(ctx, x, 70, 46, 28, index in (0, 3), text=None)
    # The microphone selector and the intercom volume.
    cx, cy = 300, 132
    label(ctx, "MIC", 240, 132, 9)
    for text, degrees in (("1", -50), ("2", 0), ("3", 50)):
        lx, ly = polar(cx, cy, 24, degrees)
        label(ctx, text, lx, ly, 8)
    knurled_knob(ctx, cx, cy, 15, -50, ridges=20)
    label(ctx, "INTERCOM", 500, 132, 9, LABEL_DIM)
    knurled_knob(ctx, 580, 132, 15, 30, ridges=20)
    label(ctx, "VOL", 618, 132, 8, LABEL_DIM)
    label(ctx, "AUDIO", 676, 116, 10, LABEL_DIM)
    return canvas


def audio_bitmaps():
    left, top = 47, 17
    return [(282, Image(audio_face().pixels()))] + [
        (283 + index, Image(audio_face(lit_lamp=index).pixels(left, top, 125, 34))) for index in range(3)]


# ---------------------------------------------------------------------------
# RadioCom1Nav1: COM/NAV radio with LCD texts, 400 x 119
# ---------------------------------------------------------------------------

LCD_TEXT_BOXES = ((25, 30), (110, 30), (205, 30), (290, 30))   # each 80 x 25
LCD_TRANSFER_BUTTONS = ((84, 75), (274, 75))                    # each 33 x 25
LCD_POWER_KNOB = (43, 83)                                      # 26 x 35
LCD_IDENT_KNOB = (248, 90)                                     # 22 x 22


def transfer_button(ctx, x, y, pressed):
    push_button(ctx, x, y, 33, 25, pressed)
    double_arrow(ctx, x + 16.5, y + 12.5 + (1 if pressed else 0), 10)


def power_knob(ctx, x, y, turned_on):
    """The small COMM knob; its pointer left for off, right for on."""
    knurled_knob(ctx, x + 13, y + 14, 11.5, 50 if turned_on else -50, ridges=16)


def ident_knob(ctx, x, y, pointer_up):
    knurled_knob(ctx, x + 11, y + 11, 9.5, 0 if pointer_up else -90, ridges=14)


def lcd_radio_face(power_on=False, ident_up=False, transfer_pressed=(False, False)):
    canvas = Canvas(400, 119)
    ctx = canvas.ctx
    faceplate(ctx, 0, 0, 400, 119)
    for sx, sy in ((8, 8), (392, 8), (8, 111), (392, 111)):
        screw(ctx, sx, sy, 3.6)

    # Two display windows per side: active and standby frequency.
    label(ctx, "COMM", 66, 15, 8.5)
    label(ctx, "STBY", 150, 15, 8.5)
    label(ctx, "NAV", 245, 15, 8.5)
    label(ctx, "STBY", 330, 15, 8.5)
    for x, y in LCD_TEXT_BOXES:
        window(ctx, x - 1, y - 2, 82, 29, r=2, rim=2)

    # COM side: power knob, transfer button, large tuning knob.
    power_x, power_y = LCD_POWER_KNOB
    label(ctx, "PULL TEST", power_x + 13, 72, 6.5, LABEL_DIM)
    label(ctx, "COMM", 22, 82, 7)
    label(ctx, "OFF", 26, 99, 7, LABEL_DIM)
    power_knob(ctx, power_x, power_y, power_on)
    for (x, y), pressed in zip(LCD_TRANSFER_BUTTONS, transfer_pressed):
        transfer_button(ctx, x, y, pressed)
    label(ctx, "STBY", 150, 67, 7.5)
    concentric_knobs(ctx, 150, 97, 21, 12)

    # The two small buttons between the sides.
    for text, x in (("CHAN", 182), ("MODE", 212)):
        label(ctx, text, x + 12.5, 80, 6.5, LABEL_DIM)
        push_button(ctx, x, 87, 25, 14, False)

    # NAV side: IDENT knob, transfer button with TIMER beneath it, tuning knob.
    ident_x, ident_y = LCD_IDENT_KNOB
    label(ctx, "PULL", ident_x + 11, 72, 6.5, LABEL_DIM)
    label(ctx, "IDENT", ident_x + 11, 81, 6.5, LABEL_DIM)
    ident_knob(ctx, ident_x, ident_y, ident_up)
    label(ctx, "TIMER", LCD_TRANSFER_BUTTONS[1][0] + 16.5, 108, 7)
    label(ctx, "STBY", 330, 67, 7.5)
    concentric_knobs(ctx, 330, 97, 21, 12)
    return canvas


def lcd_radio_bitmaps():
    face = lcd_radio_face()
    on_face = lcd_radio_face(power_on=True, ident_up=True, transfer_pressed=(True, True))
    power_x, power_y = LCD_POWER_KNOB
    ident_x, ident_y = LCD_IDENT_KNOB
    button_x, button_y = LCD_TRANSFER_BUTTONS[0]
    bitmaps = [
        (288, Image(face.pixels())),
        (289, Image(face.pixels(power_x, power_y, 26, 35))),
        (290, Image(on_face.pixels(power_x, power_y, 26, 35))),
        (292, Image(face.pixels(ident_x, ident_y, 22, 22))),
        (293, Image(on_face.pixels(ident_x, ident_y, 22, 22))),
        (296, Image(face.pixels(button_x, button_y, 33, 25))),
        (297, Image(on_face.pixels(button_x, button_y, 33, 25))),
    ]
    # One pair of button pictures serves both buttons: they must match at both places.
    other_x, other_y = LCD_TRANSFER_BUTTONS[1]
    assert face.pixels(other_x, other_y, 33, 25) == bitmaps[5][1].rows
    assert on_face.pixels(other_x, other_y, 33, 25) == bitmaps[6][1].rows
    return bitmaps


# ---------------------------------------------------------------------------
# RadioCom1Nav1_1 and RadioCom2Nav2: twin drum radio, 879 x 358
# ---------------------------------------------------------------------------

DRUM_UNITS = (  # (unit's left edge, first drum's x, last drum's right edge, name)
    (0, 41, 336, "COMM"),
    (440, 482, 778, "NAV"),
)


# A volume knob turns from OFF, down and to the left, to full, down and to the
# right; the faces show it halfway, as a radio that is on and heard.
VOLUME_HALFWAY_DEGREES = 0


def drum_radio_face():
    canvas = Canvas(879, 358)
    ctx = canvas.ctx
    for left, first_x, right, name in DRUM_UNITS:
        faceplate(ctx, left, 0, 439, 358)
        corner_screws(ctx, left, 0, 439, 358, inset=13, r=6.5)
        # The drums' window: the drums fill it from x first_x to right, y 52 to 127.
        window(ctx, first_x - 10, 44, right - first_x + 20, 91, r=6, inside=DRUM_BLACK, rim=5)
        label(ctx, name, first_x + 6, 24, 15, anchor="left")
        label(ctx, "MHz", right + 4, 24, 11, LABEL_DIM, anchor="right")
        # Volume knob with its OFF mark, and the large tuning knob.
        vx, vy = left + 96, 252
        label(ctx, "VOL", vx, 192, 11, LABEL_DIM)
        label(ctx, "OFF", vx - 50, vy + 36, 11)
        ctx.set_line_width(2)
        ctx.set_source_rgb(*rgb(LABEL))
        ctx.arc(vx, vy, 40, math.radians(100), math.radians(150))
        ctx.stroke()
        knurled_knob(ctx, vx, vy, 30, VOLUME_HALFWAY_DEGREES, ridges=30)
        tx, ty = left + 300, 246
        concentric_knobs(ctx, tx, ty, 68, 40)
        label(ctx, "MHz", tx - 84, ty + 62, 9, LABEL_DIM)
        label(ctx, "kHz", tx + 84, ty + 62, 9, LABEL_DIM)
    fill_rect(ctx, 439, 0, 1, 358, PANEL_DARK)
    return canvas


# ---------------------------------------------------------------------------
# RadioDME: DME indicator, 600 x 134
# ---------------------------------------------------------------------------

def dme_face():
    canvas = Canvas(600, 134)
    ctx = canvas.ctx
    faceplate(ctx, 0, 0, 600, 134)
    corner_screws(ctx, 0, 0, 600, 134, inset=9, r=4.5)
    # The readings: speed at (20, 25) 126 x 35, distance at (150, 25) 144 x 35.
    window(ctx, 14, 20, 284, 45, r=4)
    label(ctx, "GROUND SPEED", 83, 80, 8.5, LABEL_DIM)
    label(ctx, "DISTANCE", 222, 80, 8.5, LABEL_DIM)
    # Source selector in the source icon's place (376, 33), 62 x 34.
    label(ctx, "NAV 1", 346, 50, 9)
    label(ctx, "NAV 2", 468, 50, 9)
    ticks(ctx, 407, 50, 15, 19, (-70, 70))
    knurled_knob(ctx, 407, 50, 14, -70, ridges=18)
    label(ctx, "SOURCE", 407, 20, 7.5, LABEL_DIM)
    # Power switch in the power icon's place (365, 77), 62 x 29.
    label(ctx, "OFF", 345, 92, 8.5)
    label(ctx, "ON", 448, 92, 8.5)
    ctx.set_source_rgb(*rgb(PANEL_DARK))
    rounded_rect(ctx, 372, 82, 48, 20, 4)
    ctx.fill()
    push_button(ctx, 374, 84, 44, 16, False, colour=(40, 40, 44), background=PANEL_DARK)
    fill_rect(ctx, 396, 88, 1.5, 8, LABEL_DIM)
    label(ctx, "PWR", 396, 116, 7.5, LABEL_DIM)
    label(ctx, "DME", 548, 46, 22)
    return canvas


def dme_bitmaps():
    return [(312, Image(dme_face().pixels())),
            (314, solid(62, 34, TRANSPARENT)), (315, solid(62, 34, TRANSPARENT)),
            (316, solid(62, 29, TRANSPARENT)), (317, solid(62, 29, TRANSPARENT))]


# ---------------------------------------------------------------------------
# FuelFlow: circular fuel-flow computer, 409 x 409
# ---------------------------------------------------------------------------

FUEL_CENTRE = 204.5
FUEL_FACE = (34, 35, 38)
FUEL_LAMPS = ("USD", "REM", "H.M.", "REQ", "RES")
FUEL_LAMP_ROW = (94, 261, 216, 35)
FUEL_BUTTONS = ((100, 328, "STEP"), (245, 328, "AUTO"))          # each 61 x 30
FUEL_BLUE = (40, 96, 200)
FUEL_WINDOW = (18, 8, 8)


def fuel_button(ctx, x, y, pressed):
    push_button(ctx, x, y, 61, 30, pressed, colour=FUEL_BLUE, background=FUEL_FACE)


def fuel_face(lit_lamp=None, pressed=False):
    canvas = Canvas(409, 409, fill=TRANSPARENT)
    ctx = canvas.ctx
    c = FUEL_CENTRE
    # Bezel ring and face; outside the ring the panel shows through.
    ring = cairo.LinearGradient(0, 0, 0, 409)
    ring.add_color_stop_rgb(0, *rgb((190, 190, 194)))
    ring.add_color_stop_rgb(0.5, *rgb((96, 96, 100)))
    ring.add_color_stop_rgb(1, *rgb((150, 150, 154)))
    ctx.arc(c, c, 204, 0, 2 * math.pi)
    ctx.set_source(ring)
    ctx.fill()
    ctx.arc(c, c, 193, 0, 2 * math.pi)
    ctx.set_source_rgb(*rgb(PANEL_DARK))
    ctx.fill()
    ctx.arc(c, c, 191, 0, 2 * math.pi)
    ctx.set_source_rgb(*rgb(FUEL_FACE))
    ctx.fill()
    for degrees in (45, 135, 225, 315):
        sx, sy = polar(c, c, 178, degrees)
        screw(ctx, sx, sy, 6, degrees)

    label(ctx, "FUEL FLOW", c, 48, 15)
    # Upper display (140, 90) 160 x 60, lower display (100, 170) 200 x 60.
    window(ctx, 136, 86, 168, 68, r=5, inside=FUEL_WINDOW, rim=4)
    label(ctx, "FLOW", c, 72, 9, LABEL_DIM)
    window(ctx, 96, 166, 208, 68, r=5, inside=FUEL_WINDOW, rim=4)
    label(ctx, "FUNCTION", c, 250, 8, LABEL_DIM)

    left, top, width, height = FUEL_LAMP_ROW
    pitch = width / len(FUEL_LAMPS)
    for index, text in enumerate(FUEL_LAMPS):
        cx = left + pitch * (index + 0.5)
        lamp(ctx, cx, top + 11, 6, (255, 40, 24), index == lit_lamp, bezel=True)
        label(ctx, text, cx, top + 29, 9)

    for x, y, text in FUEL_BUTTONS:
        fuel_button(ctx, x, y, pressed)
        label(ctx, text, x + 30.5, y + 41, 10)
    return canvas


def fuel_bitmaps():
    face = fuel_face()
    left, top, width, height = FUEL_LAMP_ROW
    lamps = [(320 + index, Image(fuel_face(lit_lamp=index).pixels(left, top, width, height)))
             for index in range(5)]
    pressed_face = fuel_face(pressed=True)
    (step_x, step_y, _), (auto_x, auto_y, _) = FUEL_BUTTONS
    released = face.pixels(step_x, step_y, 61, 30)
    pressed = pressed_face.pixels(step_x, step_y, 61, 30)
    # Both buttons show the same two pictures.
    assert face.pixels(auto_x, auto_y, 61, 30) == released
    assert pressed_face.pixels(auto_x, auto_y, 61, 30) == pressed
    return [(309, Image(face.pixels()))] + lamps + [(326, Image(released)), (327, Image(pressed))]


# ---------------------------------------------------------------------------
# RadioAdf: ADF receiver, 600 x 149
# ---------------------------------------------------------------------------

def adf_face():
    canvas = Canvas(600, 149)
    ctx = canvas.ctx
    faceplate(ctx, 0, 0, 600, 149)
    corner_screws(ctx, 0, 0, 600, 149, inset=9, r=4.5)
    # The frequency text at (120, 25), 120 x 40, in its window.
    window(ctx, 112, 19, 172, 52, r=4)
    label(ctx, "kHz", 272, 45, 9, LABEL_DIM)
    label(ctx, "ADF", 56, 24, 16)
    # Volume knob with OFF.
    vx, vy = 56, 92
    label(ctx, "OFF", vx - 32, vy + 34, 8)
    label(ctx, "VOL", vx, 55, 8, LABEL_DIM)
    knurled_knob(ctx, vx, vy, 22, VOLUME_HALFWAY_DEGREES, ridges=24)
    # Five push buttons.
    for index, text in enumerate(("ADF", "ANT", "BFO", "FREQ", "TIMER")):
        x = 118 + index * 58
        push_button(ctx, x, 98, 48, 26, False, text=text, text_size=8.5)
    # The frequency selector.
    label(ctx, "FREQUENCY", 505, 16, 8, LABEL_DIM)
    concentric_knobs(ctx, 505, 82, 52, 30)
    return canvas


# ---------------------------------------------------------------------------
# The image table
# ---------------------------------------------------------------------------

# (id, file name) in the order of the resource script.
FILE_NAMES = {
    272: "272_transponder_face.bmp",
    273: "273_transponder_drum.bmp",
    274: "274_transponder_drum_companion.bmp",
    275: "275_transponder_reply_lamp.bmp",
    277: "277_transponder_knob_off.bmp",
    278: "278_transponder_knob_standby.bmp",
    279: "279_transponder_knob_on.bmp",
    280: "280_transponder_knob_altitude.bmp",
    281: "281_transponder_knob_test.bmp",
    282: "282_audio_face.bmp",
    283: "283_audio_outer_marker_lit.bmp",
    284: "284_audio_middle_marker_lit.bmp",
    285: "285_audio_inner_marker_lit.bmp",
    288: "288_lcd_radio_face.bmp",
    289: "289_lcd_radio_power_knob_off.bmp",
    290: "290_lcd_radio_power_knob_on.bmp",
    292: "292_lcd_radio_ident_knob_left.bmp",
    293: "293_lcd_radio_ident_knob_up.bmp",
    294: "294_drum_radio_face.bmp",
    296: "296_lcd_radio_transfer_released.bmp",
    297: "297_lcd_radio_transfer_pressed.bmp",
    305: "305_drum_radio_digits.bmp",
    306: "306_drum_radio_digits_companion.bmp",
    309: "309_fuel_flow_face.bmp",
    310: "310_drum_radio_leading_digits.bmp",
    311: "311_drum_radio_leading_digits_companion.bmp",
    312: "312_dme_face.bmp",
    314: "314_dme_source_nav1.bmp",
    315: "315_dme_source_nav2.bmp",
    316: "316_dme_power_off.bmp",
    317: "317_dme_power_on.bmp",
    320: "320_fuel_flow_lamp_used.bmp",
    321: "321_fuel_flow_lamp_remaining.bmp",
    322: "322_fuel_flow_lamp_endurance.bmp",
    323: "323_fuel_flow_lamp_required.bmp",
    324: "324_fuel_flow_lamp_reserve.bmp",
    326: "326_fuel_flow_button_released.bmp",
    327: "327_fuel_flow_button_pressed.bmp",
    330: "330_adf_face.bmp",
}

TRUE_COLOUR = {305, 310}
COMPANION = (1, 1, 1)


def palette_groups():
    """The bitmaps, grouped by the colour table they share."""
    return [
        transponder_bitmaps(),
        [(273, transponder_strip())],
        [(274, solid(27, 36, COMPANION))],
        audio_bitmaps(),
        lcd_radio_bitmaps(),
        [(294, Image(drum_radio_face().pixels()))],
        [(306, solid(51, 75, COMPANION))],
        [(311, solid(120, 75, COMPANION))],
        dme_bitmaps(),
        fuel_bitmaps(),
        [(330, Image(adf_face().pixels()))],
    ]


# ---------------------------------------------------------------------------
# Colour tables
# ---------------------------------------------------------------------------

# Squared distance weights per channel (red, green, blue), roughly as the eye
# weighs them.
WEIGHTS = (3, 4, 2)


def channels(value):
    return (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF


def distance(a, b):
    return (WEIGHTS[0] * (a[0] - b[0]) ** 2 + WEIGHTS[1] * (a[1] - b[1]) ** 2
            + WEIGHTS[2] * (a[2] - b[2]) ** 2)


class Nearest:
    """Finds the nearest entry of a colour table, searching outward along green."""

    def __init__(self, entries):
        self.entries = sorted(entries, key=lambda entry: (entry[1], entry[0], entry[2]))
        self.greens = [entry[1] for entry in self.entries]

    def find(self, colour):
        count = len(self.entries)
        above = bisect.bisect_left(self.greens, colour[1])
        below = above - 1
        best, best_distance = None, math.inf
        while above < count or below >= 0:
            for index, step in ((above, 1), (below, -1)):
                if not 0 <= index < count:
                    continue
                if WEIGHTS[1] * (self.greens[index] - colour[1]) ** 2 > best_distance:
                    # Every entry further along green is further away.
                    if step == 1:
                        above = count
                    else:
                        below = -1
                    continue
                entry = self.entries[index]
                d = distance(colour, entry)
                if d < best_distance or (d == best_distance and entry < best):
                    best, best_distance = entry, d
                if step == 1:
                    above += 1
                else:
                    below -= 1
        return best


def median_cut(colours, count):
    """Splits (colour, weight) pairs into at most count boxes by weighted variance."""
    def spread(box):
        total = sum(weight for _, weight in box)
        best = (0.0, 0)
        for channel in range(3):
            mean = sum(colour[channel] * weight for colour, weight in box) / total
            error = sum(weight * (colour[channel] - mean) ** 2 for colour, weight in box) * WEIGHTS[channel]
            best = max(best, (error, channel))
        return best

    boxes = [colours]
    while len(boxes) < count:
        scored = [(spread(box), index) for index, box in enumerate(boxes) if len(box) > 1]
        if not scored:
            break
        (error, channel), index = max(scored)
        if error == 0:
            break
        box = sorted(boxes.pop(index), key=lambda item: (item[0][channel], item[0]))
        half = sum(weight for _, weight in box) / 2
        running, cut = 0.0, 1
        for position, (_, weight) in enumerate(box):
            running += weight
            if running >= half:
                cut = min(max(position + 1, 1), len(box) - 1)
                break
        boxes += [box[:cut], box[cut:]]
    return boxes


def weighted_mean(items):
    total = sum(weight for _, weight in items)
    mean = tuple(round(sum(colour[channel] * weight for colour, weight in items) / total) for channel in range(3))
    # Only exact black is transparent: a mean of dark colours stays visible.
    return mean if mean != TRANSPARENT else COMPANION


def colour_table(counts, size=256, refinements=4):
    """The colour table for pixels counted by value: exact if they fit, else quantised.

    Exact black keeps its own entry and nothing else maps to it. The colours
    that cover large areas are kept exactly; median cut and a few rounds of
    k-means share the remaining entries among the rest.
    """
    has_black = 0 in counts
    colours = sorted((channels(value), count) for value, count in counts.items() if value != 0)
    room = size - (1 if has_black else 0)
    if len(colours) <= room:
        entries = [colour for colour, _ in colours]
    else:
        total = sum(count for _, count in colours)
        fixed = sorted(colour for colour, count in colours if count * 400 >= total)[:room // 4]
        fixed_set = set(fixed)
        rest = [(colour, math.sqrt(count)) for colour, count in colours if colour not in fixed_set]
        free = [weighted_mean(box) for box in median_cut(rest, room - len(fixed))]
        for _ in range(refinements):
            nearest = Nearest(fixed + free)
            members = {}
            for colour, count in colours:
                members.setdefault(nearest.find(colour), []).append((colour, count))
            moved = set()
            for entry in free:
                if entry in members:
                    moved.add(weighted_mean(members[entry]))
            free = sorted(moved - fixed_set)
        entries = fixed + free
    entries = sorted(set(entries))
    return ([TRANSPARENT] if has_black else []) + entries


def index_images(images):
    """One colour table for all images, and each image's rows as table indices."""
    counts = Counter()
    for image in images:
        for row in image.rows:
            counts.update(row)
    table = colour_table(counts)
    index_of_entry = {entry: index for index, entry in enumerate(table)}
    visible = Nearest([entry for entry in table if entry != TRANSPARENT])
    index_of_value = {}
    for value in counts:
        if value == 0:
            index_of_value[value] = index_of_entry[TRANSPARENT]
        else:
            index_of_value[value] = index_of_entry[visible.find(channels(value))]
    return table, [[[index_of_value[value] for value in row] for row in image.rows] for image in images]


# ---------------------------------------------------------------------------
# BMP files
# ---------------------------------------------------------------------------

PIXELS_PER_METRE = 2835   # 72 dots per inch


def bmp_bytes(width, height, bits, table, rows_of_bytes):
    """A bottom-up, uncompressed BMP: file header, 40-byte info header, colour table, rows."""
    stride = (width * bits // 8 + 3) & ~3
    pixel_data = b"".join(row + b"\0" * (stride - len(row)) for row in reversed(rows_of_bytes))
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in table)
    offset = 14 + 40 + len(colours)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(pixel_data),
                       PIXELS_PER_METRE, PIXELS_PER_METRE, len(table), 0)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixel_data), 0, 0, offset)
    return header + info + colours + pixel_data


def indexed_bmp(table, rows):
    return bmp_bytes(len(rows[0]), len(rows), 8, table, [bytes(row) for row in rows])


def true_colour_bmp(image):
    rows = [b"".join(struct.pack("<BBB", value & 0xFF, (value >> 8) & 0xFF, value >> 16) for value in row)
            for row in image.rows]
    return bmp_bytes(image.width, image.height, 24, [], rows)


def read_bmp(data):
    """Rows of 0xRRGGBB values from a BMP written above (for the previews)."""
    offset, = struct.unpack_from("<I", data, 10)
    _, width, height, _, bits, _, _, _, _, used, _ = struct.unpack_from("<IiiHHIIiiII", data, 14)
    table = [struct.unpack_from("<BBBB", data, 54 + 4 * index) for index in range(used)]
    stride = (width * bits // 8 + 3) & ~3
    rows = []
    for row in range(height):
        start = offset + (height - 1 - row) * stride
        if bits == 8:
            rows.append([(table[i][2] << 16) | (table[i][1] << 8) | table[i][0]
                         for i in data[start:start + width]])
        else:
            rows.append([(data[start + 3 * x + 2] << 16) | (data[start + 3 * x + 1] << 8) | data[start + 3 * x]
                         for x in range(width)])
    return Image(rows)


def all_bitmaps():
    """Every bitmap's file name and bytes, by id."""
    files = {}
    for group in palette_groups():
        indexed = [(bitmap_id, image) for bitmap_id, image in group if bitmap_id not in TRUE_COLOUR]
        if indexed:
            table, images = index_images([image for _, image in indexed])
            for (bitmap_id, _), rows in zip(indexed, images):
                files[bitmap_id] = indexed_bmp(table, rows)
    files[305] = true_colour_bmp(seven_segment_strip(0, 51))
    files[310] = true_colour_bmp(seven_segment_strip(10, 120))
    missing = set(FILE_NAMES) ^ set(files)
    assert not missing, f"bitmaps without a drawing or a file name: {sorted(missing)}"
    return files


# ---------------------------------------------------------------------------
# Previews
# ---------------------------------------------------------------------------

def preview_surface(image, scale=1):
    """The image as a cairo surface, its transparent pixels drawn as a checkerboard."""
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, image.width * scale, image.height * scale)
    stride = surface.get_stride() // 4
    words = memoryview(surface.get_data()).cast("I")
    for y in range(image.height * scale):
        row = image.rows[y // scale]
        base = y * stride
        for x in range(image.width * scale):
            value = row[x // scale]
            if value == 0:
                value = 0xFF00FF if ((x // 4 + y // 4) % 2) else 0x700070
            words[base + x] = value
    surface.mark_dirty()
    return surface


# How the elements put the bitmaps together, to check the artwork's alignment:
# ("bitmap", id, x, y), ("drum", strip, x, y, cell) and ("text", x, y, w, h, text, colour).
AMBER_TEXT, RED_TEXT = (208, 96, 0), (255, 0, 48)
ASSEMBLIES = [
    ("transponder", [("bitmap", 272, 0, 0), ("drum", 273, 771, 40, 0), ("drum", 273, 624, 40, 0),
                     ("drum", 273, 478, 40, 2), ("drum", 273, 335, 40, 1), ("bitmap", 275, 194, 0),
                     ("bitmap", 280, 0, 0)]),
    ("audio", [("bitmap", 282, 0, 0), ("bitmap", 284, 47, 17)]),
    ("lcd_radio", [("bitmap", 288, 0, 0), ("bitmap", 296, 84, 75), ("bitmap", 297, 274, 75),
                   ("bitmap", 290, 43, 83), ("bitmap", 292, 248, 90),
                   ("text", 25, 30, 80, 25, "118.00", AMBER_TEXT), ("text", 110, 30, 80, 25, "121.50", AMBER_TEXT),
                   ("text", 205, 30, 80, 25, "108.95", AMBER_TEXT), ("text", 290, 30, 80, 25, "113.10", AMBER_TEXT)]),
    ("drum_radio", [("bitmap", 294, 0, 0)] + [("drum", strip, x, 52, cell) for strip, x, cell in (
        (310, 41, 1), (305, 161, 8), (305, 234, 5), (305, 285, 0),
        (310, 482, 0), (305, 602, 8), (305, 676, 9), (305, 727, 5))]),
    ("dme", [("bitmap", 312, 0, 0), ("bitmap", 317, 365, 77), ("bitmap", 314, 376, 33),
             ("text", 150, 25, 144, 35, " 12.3 NM", AMBER_TEXT), ("text", 20, 25, 126, 35, " 140 KT", AMBER_TEXT)]),
    ("fuel_flow", [("bitmap", 309, 0, 0), ("bitmap", 322, 94, 261), ("bitmap", 327, 100, 328),
                   ("bitmap", 326, 245, 328), ("text", 140, 90, 160, 60, "10.0", RED_TEXT),
                   ("text", 100, 170, 200, 60, " 2.30", RED_TEXT)]),
    ("adf", [("bitmap", 330, 0, 0), ("text", 120, 25, 120, 40, "0350.0", AMBER_TEXT)]),
]


def write_assembly(images, name, parts, path):
    face = images[parts[0][1]]
    scale = 3 if face.width <= 400 else 2 if face.width <= 600 else 1
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, face.width * scale, face.height * scale)
    ctx = cairo.Context(surface)
    ctx.scale(scale, scale)
    ctx.set_antialias(cairo.ANTIALIAS_NONE)
    ctx.set_source_rgb(0.3, 0.3, 0.32)
    ctx.paint()
    for part in parts:
        if part[0] in ("bitmap", "drum"):
            image = images[part[1]]
            x, y = part[2], part[3]
            if part[0] == "drum":
                cell_height = image.height // 10
                image = Image(image.rows[part[4] * cell_height:(part[4] + 1) * cell_height])
            # Pure black is transparent.
            for row_index, row in enumerate(image.rows):
                for column, value in enumerate(row):
                    if value:
                        ctx.rectangle(x + column, y + row_index, 1, 1)
                        ctx.set_source_rgb(*rgb(channels(value)))
                        ctx.fill()
        else:
            _, x, y, w, h, text, colour = part
            ctx.select_font_face("DSEG7 Classic", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
            ctx.set_font_size(h * 0.8)
            extents = ctx.text_extents(text)
            ctx.move_to(x + w - extents[4], y + h * 0.9)
            ctx.set_source_rgb(*rgb(colour))
            ctx.set_antialias(cairo.ANTIALIAS_GRAY)
            ctx.show_text(text)
            ctx.rectangle(x + 0.5, y + 0.5, w - 1, h - 1)
            ctx.set_source_rgba(0, 1, 0, 0.5)
            ctx.set_line_width(1)
            ctx.stroke()
            ctx.set_antialias(cairo.ANTIALIAS_NONE)
    surface.write_to_png(path)


def write_previews(files, directory):
    os.makedirs(directory, exist_ok=True)
    images = {bitmap_id: read_bmp(data) for bitmap_id, data in files.items()}
    for bitmap_id, image in images.items():
        name = os.path.splitext(FILE_NAMES[bitmap_id])[0] + ".png"
        scale = 4 if image.width * image.height < 20000 else 1
        preview_surface(image, scale).write_to_png(os.path.join(directory, name))
    # The contact sheet: every bitmap with its id, in rows at most 1800 pixels wide.
    margin, caption = 12, 18
    placed, x, y, row_height = [], margin, margin, 0
    for bitmap_id in sorted(images):
        image = images[bitmap_id]
        if x + image.width > 1800 and x > margin:
            x, y, row_height = margin, y + row_height + caption + margin, 0
        placed.append((bitmap_id, x, y))
        x += image.width + margin
        row_height = max(row_height, image.height)
    sheet = cairo.ImageSurface(cairo.FORMAT_RGB24, 1800 + margin, y + row_height + caption + margin)
    ctx = cairo.Context(sheet)
    ctx.set_source_rgb(0.75, 0.77, 0.80)
    ctx.paint()
    for bitmap_id, x, y in placed:
        ctx.set_source_surface(preview_surface(images[bitmap_id]), x, y + caption)
        ctx.paint()
        ctx.select_font_face(FONT_FAMILY, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
        ctx.set_font_size(12)
        ctx.set_source_rgb(0.1, 0.1, 0.1)
        ctx.move_to(x, y + 13)
        ctx.show_text(str(bitmap_id))
    for name, parts in ASSEMBLIES:
        write_assembly(images, name, parts, os.path.join(directory, f"assembled_{name}.png"))
    path = os.path.join(directory, "contact_sheet.png")
    sheet.write_to_png(path)
    return path


# ---------------------------------------------------------------------------
# Main
# ---------------------------------------------------------------------------

def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--output", default=os.path.join(here, "..", "bitmaps"),
                        help="directory for the BMP files (default: resources/bitmaps)")
    parser.add_argument("--preview", help="also write a PNG of each bitmap and a contact sheet here")
    arguments = parser.parse_args()
    for font in FONT_FILES:
        if not os.path.exists(font):
            sys.exit(f"draw_bitmaps: {font} is missing; install the package fonts-dejavu-core")
    files = all_bitmaps()
    os.makedirs(arguments.output, exist_ok=True)
    for bitmap_id, data in sorted(files.items()):
        with open(os.path.join(arguments.output, FILE_NAMES[bitmap_id]), "wb") as file:
            file.write(data)
    if arguments.preview:
        print(write_previews(files, arguments.preview))


if __name__ == "__main__":
    main()
