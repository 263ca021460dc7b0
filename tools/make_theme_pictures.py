#!/usr/bin/env python3
"""Draws the pictures of the built-in themes and writes them as PNG files.

Usage: make_theme_pictures.py OUTPUT_FOLDER

Every picture is drawn here by code; strips hold their frames side by side. Run it again
after changing a drawing and commit the files it writes (src/themes/resources).
"""
import math
import os
import struct
import sys
import zlib

PREFIX = "DEDODUVOZARIR_"
KEY = (255, 0, 255)  # the bottom-left pixel: the colour key of pictures drawn transparent


def write_png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def grey(v):
    v = max(0, min(255, int(v)))
    return (v, v, v)


def mix(a, b, f):
    return tuple(int(round(a[i] + (b[i] - a[i]) * f)) for i in range(3))


def strip(frames, fw, fh, draw):
    """A picture of frames side by side; draw(x, y, frame, count) gives one pixel."""
    return fw * frames, fh, lambda x, y: draw(x % fw, y, x // fw, fw, fh, frames)


def knob(x, y, i, w, h, n):
    cx, cy, r = (w - 1) / 2, (h - 1) / 2, w / 2 - 1
    d = math.hypot(x - cx, y - cy)
    if d > r:
        return grey(40)
    a = math.radians(-150 + 300 * i / (n - 1))
    px, py = math.sin(a), -math.cos(a)
    along = (x - cx) * px + (y - cy) * py
    across = abs((x - cx) * py - (y - cy) * px)
    if 0 <= along <= r * 0.85 and across <= max(1.0, w / 24):
        return (230, 230, 230)
    if d > r - 1.5:
        return grey(30)
    return grey(120 - 50 * (y / h))


def slider_v(x, y, i, w, h, n):
    th = max(4, h // 8)
    top = int(round((h - th) * (1 - i / (n - 1))))
    if top <= y < top + th and 1 <= x < w - 1:
        return (210, 210, 210) if y != top + th // 2 else (60, 60, 60)
    if abs(x - (w - 1) / 2) <= max(1, w // 12):
        return grey(20)
    return grey(50)


def slider_h(x, y, i, w, h, n):
    tw = max(4, w // 16)
    left = int(round((w - tw) * i / (n - 1)))
    if left <= x < left + tw and 1 <= y < h - 1:
        return (210, 210, 210) if x != left + tw // 2 else (60, 60, 60)
    if abs(y - (h - 1) / 2) <= max(1, h // 8):
        return grey(20)
    return grey(50)


def led(x, y, i, w, h, n):
    cx, cy, r = (w - 1) / 2, (h - 1) / 2, w / 2 - 1
    d = math.hypot(x - cx, y - cy)
    if d > r:
        return KEY
    f = i / (n - 1)
    lit = mix((0, 40, 0), (60, 255, 60), f)
    return mix(lit, (0, 0, 0), min(1.0, d / r) * 0.5)


def vu_v(x, y, i, w, h, n):
    segs = 12
    seg = (h - y - 1) * segs // h
    if (h - y - 1) % (h // segs or 1) == 0 or x in (0, w - 1):
        return grey(15)
    lit = seg < round(segs * i / (n - 1))
    colour = (60, 220, 60) if seg < 8 else ((230, 210, 40) if seg < 10 else (240, 50, 40))
    return colour if lit else mix(colour, (0, 0, 0), 0.8)


def vu_h(x, y, i, w, h, n):
    segs = 16
    seg = x * segs // w
    if x % (w // segs or 1) == 0 or y in (0, h - 1):
        return grey(15)
    lit = seg < round(segs * i / (n - 1))
    colour = (60, 220, 60) if seg < 11 else ((230, 210, 40) if seg < 14 else (240, 50, 40))
    return colour if lit else mix(colour, (0, 0, 0), 0.8)


def switch(on):
    def draw(x, y, i, w, h, n):
        if x in (0, w - 1) or y in (0, h - 1):
            return grey(25)
        d = math.hypot(x - (w - 1) / 2, y - (h - 1) / 2)
        if d < w / 4:
            return (80, 240, 80) if on else (20, 70, 20)
        return grey(95 - 40 * y / h)
    return draw


def label(x, y, i, w, h, n):
    return grey(70 - 35 * y / h)


def box(on, base):
    def draw(x, y, i, w, h, n):
        if x in (0, w - 1) or y in (0, h - 1):
            return grey(20) if (x == w - 1 or y == h - 1) != on else grey(base + 60)
        return grey(base + (50 if on else 0) - 30 * y / h)
    return draw


def surface(base):
    def draw(x, y, i, w, h, n):
        v = base + ((x * 7 + y * 13) ^ (x * y)) % 9 - 4
        if x % 40 == 0 or y % 40 == 0:
            v -= 10
        return grey(v)
    return draw


def pictures():
    out = []
    for suffix, s in (("SMALL", 18), ("", 30), ("BIG", 48)):
        out.append(("KNOBDEFAULT" + suffix, 48, s, s, knob))
        out.append(("LEDDEFAULT" + suffix, 10, s, s, led))
        out.append(("SWITCHDEFAULTOFF" + suffix, 1, s, s, switch(False)))
        out.append(("SWITCHDEFAULTON" + suffix, 1, s, s, switch(True)))
    for suffix, w, h in (("SMALL", 12, 64), ("", 24, 128), ("BIG", 36, 192)):
        out.append(("SLIDERDEFAULTV" + suffix, 48, w, h, slider_v))
        out.append(("VUDEFAULTV" + suffix, 25, w, h, vu_v))
        out.append(("SLIDERDEFAULTH" + suffix, 48, h, w, slider_h))
        out.append(("VUDEFAULTH" + suffix, 25, h, w, vu_h))
    for suffix, w, h in (("SMALL", 10, 64), ("", 7, 68), ("BIG", 9, 104)):
        out.append(("LABELDEFAULT" + suffix, 1, w, h, label))
    for suffix, w, h in (("SMALL", 46, 12), ("WIDESMALL", 60, 14), ("", 42, 18), ("WIDE", 64, 18),
                         ("BIG", 60, 24), ("WIDEBIG", 80, 24)):
        out.append(("VALUEEDITDEFAULTOFF" + suffix, 1, w, h, box(False, 200)))
        out.append(("VALUEEDITDEFAULTON" + suffix, 1, w, h, box(True, 190)))
    for suffix, w, h in (("SMALL", 44, 14), ("", 56, 16), ("BIG", 80, 24)):
        out.append(("BUTTONDEFAULTOFF" + suffix, 1, w, h, box(False, 110)))
        out.append(("BUTTONDEFAULTON" + suffix, 1, w, h, box(True, 150)))
    for name, base in (("SURFACEDEFAULT", 0x33), ("SURFACELIGHT", 0x44), ("SURFACEDARK", 0x18)):
        out.append((name, 1, 160, 160, surface(base)))
    return out


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, frames, fw, fh, draw in pictures():
        width, height, pixel = strip(frames, fw, fh, draw)
        write_png(os.path.join(folder, PREFIX + name + ".png"), width, height, pixel)


if __name__ == "__main__":
    main()
