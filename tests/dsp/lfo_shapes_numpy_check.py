"""Prints, for each shape 0..27 and each phase x = k * step (k = 0 .. count - 1), the shape's
value computed in single precision with numpy, one line per shape. Arguments: step, count."""
import sys

import numpy as np

f32 = np.float32
PI = f32(3.1415927)
step, count = float(sys.argv[1]), int(sys.argv[2])


def frac(v):
    return f32(v - np.trunc(v))


def root(v):
    return np.sqrt(v) if v > 0 else f32(0)


def shape(s, x):
    f = frac(x)
    r6, r8 = f32(6) * f, f32(8) * f
    c = np.cos(PI * r6)
    if s == 0:
        return 2 * f - 1
    if s == 1:
        return 1 - 2 * f if (f < f32(0.1) or f > f32(0.9)) else np.cos(2 * PI * f)
    if s == 2:
        return 2 * f if f < 0.5 else 1 - 2 * f
    if s == 3:
        return 4 * f - 1 if f < 0.5 else 3 - 4 * f
    if s == 4:
        return (f - f32(0.5)) * 2
    if s == 5:
        return f32(1) if f < 0.5 else f32(-1)
    if s == 7:
        return 8 * f if f < 0.125 else 1 if f < 0.375 else 4 - 8 * f if f < 0.625 else -1 if f < 0.875 else 8 * f - 8
    if s in (8, 9):
        cc = np.cos(f32(4 if s == 8 else 8) * PI * f)
        return (1 - cc) * f32(0.5) if f < 0.5 else (cc - 1) * f32(0.5)
    if s in (10, 11):
        pieces10 = [(1 - c) / 4, (c + 3) / 4, (c + 1) / 2, (-c - 1) / 4, (c - 3) / 4, (c - 1) / 2]
        pieces11 = [(1 - c) / 4, (c + 3) / 4, (c + 1) / 2, (-c - 1) / 2, (-c - 3) / 4, (c - 1) / 4]
        return (pieces10 if s == 10 else pieces11)[min(int(r6), 5)]
    if s == 12:
        return [(1 - c) / 2, 1, (c + 1) / 2, (-c - 1) / 2, -1, (c - 1) / 2][min(int(r6), 5)]
    if s in (13, 14):
        k = f32(0.5) if s == 13 else f32(1)
        i = int(r8)
        z = [r8, 2 - r8, (r8 - 2) * k, (4 - r8) * k, (4 - r8) * k, (r8 - 6) * k, 6 - r8, r8 - 8][min(i, 7)]
        return f32(0.1) * z if s == 13 else z
    if s == 15:
        fns = [(0.9, np.cos), (0.8, np.sin), (0.7, np.cos), (0.5, np.sin), (0.4, np.cos), (0.3, np.sin),
               (0.2, np.tan), (0.1, np.sin)]
        for bound, fn in fns:
            if f > f32(bound):
                return f32(0.25) * fn(x)
        return f32(0.25) * np.tan(x)
    if s == 16:
        return f32(1.2) * np.sin(np.exp(x) + f32(0.1))
    if s == 17:
        return np.sin(PI * x) - np.cos(PI * x) if f > 0.5 else np.sin(PI * x)
    if s in (18, 19):
        return f32(0.5) * (np.sin(np.tan(PI) * x) if frac(np.tan(np.sin(x))) > 0.5 else np.cos(PI * x))
    if s == 20:
        return f32(0.25) * (np.sin(x) if f > 0.75 else np.cos(x) if f > 0.25 else root(x))
    if s == 21:
        return np.cos(np.exp(x) - f32(9))
    if s == 22:
        return f32(0.25) * (np.cos(x) if f > 0.75 else root(x) if f > 0.25 else np.tan(x))
    if s == 23:
        return f32(0.2) * (np.sqrt(np.exp(x)) - f32(4))
    if s == 24:
        return f32(0.25) * (root(PI * x) if frac(np.tan(x)) > 0.5 else np.tan(PI * x))
    if s == 25:
        return f32(0.004) * (np.exp(x) - f32(9))
    if s == 26:
        return f32(0.25) * np.clip(f32(0.5) * np.tan(np.exp(x) - f32(0.26)), f32(-2), f32(2))
    if s == 27:
        return f32(1.2) / np.tan(np.exp(x) - f32(0.26))
    return np.sin(2 * PI * x)


for s in range(28):
    print(" ".join(repr(float(shape(s, f32(k * step)))) for k in range(count)))
