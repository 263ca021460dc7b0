#!/usr/bin/env python3
"""Draws the kit's small tool images as 16-colour BMP files into src/widgets/resources/.

Run from the repository root: tools/gallery/draw_tool_images.py
"""
import math
import os
import struct

# The 16 standard colours (r, g, b), index 0 black ... 15 white.
PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
           (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
           (255, 0, 255), (0, 255, 255), (255, 255, 255)]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER, GRAY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(16)


def write_bmp(path, pixels):
    h, w = len(pixels), len(pixels[0])
    row_bytes = ((w + 1) // 2 + 3) & ~3
    data = bytearray()
    for y in range(h - 1, -1, -1):  # bottom row first
        row = bytearray(row_bytes)
        for x in range(w):
            row[x // 2] |= pixels[y][x] << (0 if x % 2 else 4)
        data += row
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 4, 0, len(data), 2835, 2835, 16, 0)
    with open(path, "wb") as f:
        f.write(header + info + palette + data)


def canvas(size, fill=WHITE):
    return [[fill] * size for _ in range(size)]


def rect(p, x0, y0, x1, y1, c, filled=False):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            if filled or x in (x0, x1) or y in (y0, y1):
                p[y][x] = c


def line(p, x0, y0, x1, y1, c):
    n = max(abs(x1 - x0), abs(y1 - y0), 1)
    for i in range(n + 1):
        p[round(y0 + (y1 - y0) * i / n)][round(x0 + (x1 - x0) * i / n)] = c


def magnifier(plus):
    p = canvas(11)
    for a in range(64):
        t = a * math.pi / 32
        p[round(4 + 3.5 * math.sin(t))][round(4 + 3.5 * math.cos(t))] = BLACK
    line(p, 7, 7, 10, 10, BLACK)
    line(p, 8, 7, 10, 9, BLACK)
    line(p, 2, 4, 6, 4, NAVY)
    if plus:
        line(p, 4, 2, 4, 6, NAVY)
    return p


def arrow(p, left):
    ys = 11
    for i in range(6):
        x = 5 + i if left else 16 - i
        line(p, x, ys - i, x, ys + i, BLUE)
    x0, x1 = (10, 17) if left else (4, 11)
    rect(p, x0, ys - 2, x1, ys + 2, BLUE, True)


def tool(name):
    p = canvas(22, SILVER)
    rect(p, 0, 0, 21, 21, GRAY)
    if name == "TRACKSCMD":
        for y in (5, 10, 15):
            rect(p, 4, y, 17, y + 2, NAVY, True)
    elif name == "SELCLIPS":
        for x in range(3, 19):
            if x % 3:
                p[4][x] = p[17][x] = BLACK
        for y in range(4, 18):
            if y % 3:
                p[y][3] = p[y][18] = BLACK
        rect(p, 6, 8, 15, 13, TEAL, True)
    elif name == "AUTOSEL":
        for i in range(10):
            line(p, 5, 4 + i, 5 + i, 4 + i, BLACK)
        line(p, 9, 12, 13, 18, BLACK)
        line(p, 10, 12, 14, 18, BLACK)
    elif name == "SELSNAP":
        rect(p, 5, 4, 8, 14, RED, True)
        rect(p, 13, 4, 16, 14, RED, True)
        rect(p, 5, 14, 16, 17, RED, True)
        rect(p, 5, 4, 8, 6, WHITE, True)
        rect(p, 13, 4, 16, 6, WHITE, True)
    elif name == "COPY":
        rect(p, 3, 3, 12, 14, BLACK)
        rect(p, 4, 4, 11, 13, WHITE, True)
        rect(p, 8, 7, 17, 18, BLACK)
        rect(p, 9, 8, 16, 17, WHITE, True)
    elif name == "PASTE":
        rect(p, 4, 4, 17, 18, OLIVE, True)
        rect(p, 8, 2, 13, 5, BLACK, True)
        rect(p, 7, 8, 15, 16, WHITE, True)
    elif name == "DELETE":
        for d in (0, 1):
            line(p, 4 + d, 4, 17 + d - 1, 17, RED)
            line(p, 17 - d, 4, 4 - d + 1, 17, RED)
    elif name == "EDIT":
        for d in range(3):
            line(p, 5 + d, 16, 15 + d, 6, OLIVE)
        line(p, 4, 18, 6, 16, BLACK)
    elif name == "UNDO":
        arrow(p, True)
    elif name == "REDO":
        arrow(p, False)
    elif name == "SEQWAVES":
        prev = None
        for x in range(2, 20):
            y = round(11 - 6 * math.sin((x - 2) * 2 * math.pi / 17))
            if prev:
                line(p, prev[0], prev[1], x, y, GREEN)
            prev = (x, y)
    elif name == "HELP":
        for a in range(40):
            t = math.pi * (1.1 - 1.4 * a / 39)
            p[round(8 - 4 * math.sin(t))][round(11 + 4 * math.cos(t))] = BLUE
        line(p, 11, 12, 11, 14, BLUE)
        rect(p, 10, 17, 11, 18, BLUE, True)
    return p


def main():
    out = os.path.join("src", "widgets", "resources")
    write_bmp(os.path.join(out, "ZOOM_IN.bmp"), magnifier(True))
    write_bmp(os.path.join(out, "ZOOM_OUT.bmp"), magnifier(False))
    for name in ["TRACKSCMD", "SELCLIPS", "AUTOSEL", "SELSNAP", "COPY", "PASTE", "DELETE", "EDIT", "UNDO", "REDO",
                 "SEQWAVES", "HELP"]:
        write_bmp(os.path.join(out, "SEQT_" + name + ".bmp"), tool(name))


if __name__ == "__main__":
    main()
