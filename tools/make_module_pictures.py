#!/usr/bin/env python3
"""Draws the pictures of the structure editor's module boxes and voice lamps as PNG files.

Usage: make_module_pictures.py OUTPUT_FOLDER

Every picture is drawn here by code: a small symbol in black on the box colour, lamps as
shaded discs. Run it again after changing a drawing and commit the files it writes
(src/spmodules/resources). The files are named PREFIX + the picture's name.
"""
import math
import os
import sys

from make_theme_pictures import write_png

PREFIX = "MODULEPIC_"
SIZE = 32
LAMP = 12
PAPER = (192, 192, 192)
INK = (0, 0, 0)


def near_segment(x, y, a, b, width):
    (x0, y0), (x1, y1) = a, b
    dx, dy = x1 - x0, y1 - y0
    t = 0.0 if dx == dy == 0 else max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= width


def polyline(points, width=1.0):
    return lambda x, y: any(near_segment(x, y, points[i], points[i + 1], width) for i in range(len(points) - 1))


def curve(f, x0=4, x1=27, width=1.0):
    pts = [(x, f(x)) for x in range(x0, x1 + 1)]
    return polyline(pts, width)


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def dot(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) <= r


def framed(shape):
    def pixel(x, y):
        if x in (0, SIZE - 1) or y in (0, SIZE - 1):
            return (128, 128, 128)
        return INK if shape(x, y) else PAPER
    return pixel


def sine(x):
    return 15.5 - 9 * math.sin(2 * math.pi * (x - 4) / 23)


SYMBOLS = {
    "SP_ADD": union(polyline([(6, 15.5), (25, 15.5)], 1.2), polyline([(15.5, 6), (15.5, 25)], 1.2)),
    "SP_SUBTRACT": polyline([(6, 15.5), (25, 15.5)], 1.2),
    "SP_MULTIPLY": union(polyline([(8, 8), (23, 23)], 1.2), polyline([(23, 8), (8, 23)], 1.2)),
    "SP_DIVIDE": union(polyline([(6, 15.5), (25, 15.5)], 1.2), dot(15.5, 9, 2), dot(15.5, 22, 2)),
    "SP_SINE": curve(sine, width=1.1),
    "SAWTOOTH1": polyline([(4, 24), (15, 7), (15, 24), (26, 7), (26, 24)], 1.0),
    "SP_ADSR": polyline([(4, 25), (9, 6), (14, 14), (21, 14), (27, 25)], 1.0),
    "SP_DELAY": union(polyline([(5, 12), (26, 12), (26, 20), (5, 20), (5, 12)], 0.8),
                      polyline([(9, 16), (22, 16)], 0.8), polyline([(19, 13), (22, 16), (19, 19)], 0.8)),
    "SP_SWITCH": union(dot(6, 16, 2), dot(25, 10, 2), polyline([(6, 16), (23, 9)], 1.0)),
    "SP_RELAY1": union(dot(6, 20, 2), dot(25, 20, 2), polyline([(6, 20), (22, 12)], 1.0),
                       polyline([(15.5, 5), (15.5, 13)], 0.7)),
    "SP_RELAY2": union(dot(6, 16, 2), dot(25, 9, 2), dot(25, 23, 2), polyline([(6, 16), (23, 9)], 1.0)),
    "SP_QUANTIZE": polyline([(4, 25), (10, 25), (10, 19), (16, 19), (16, 13), (22, 13), (22, 7), (27, 7)], 0.9),
    "SP_DIATONICTUNE1": union(dot(12, 22, 3.2), polyline([(15, 22), (15, 6), (22, 9)], 0.9)),
    "SP_SCHROEDERREVERB": union(*[polyline([(4 + 5 * k, 25 - 2 * k), (4 + 5 * k, 7 + 3 * k)], 0.8) for k in range(5)]),
    "SP_MULTIFILTER": curve(lambda x: 9 if x < 16 else 9 + (x - 16) ** 2 / 8, width=1.0),
    "SP_VOICECOMBINER": union(polyline([(5, 7), (16, 16), (27, 16)], 0.8), polyline([(5, 16), (16, 16)], 0.8),
                              polyline([(5, 25), (16, 16)], 0.8)),
    "SP_CUSTOM": union(polyline([(7, 7), (24, 7), (24, 24), (7, 24), (7, 7)], 0.8), dot(12, 12, 2), dot(19, 19, 2)),
    "DEFAULT": polyline([(7, 7), (24, 7), (24, 24), (7, 24), (7, 7)], 0.8),
}

LAMPS = {"LEDBLUE": (40, 90, 255), "LEDLIME": (120, 255, 40), "LEDBLACK": (20, 20, 20)}


def lamp(colour):
    c = (LAMP - 1) / 2

    def pixel(x, y):
        d = math.hypot(x - c, y - c)
        if d > LAMP / 2 - 0.5:
            return PAPER
        shade = 1.25 - 0.5 * d / (LAMP / 2)
        return tuple(max(0, min(255, int(v * shade + 30 * (1 - d / (LAMP / 2))))) for v in colour)
    return pixel


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, shape in SYMBOLS.items():
        write_png(os.path.join(out, PREFIX + name + ".png"), SIZE, SIZE, framed(shape))
    for name, colour in LAMPS.items():
        write_png(os.path.join(out, PREFIX + name + ".png"), LAMP, LAMP, lamp(colour))


if __name__ == "__main__":
    main()
