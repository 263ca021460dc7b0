#!/usr/bin/python3
"""An independent model of one sub-block of VURorar's unit-circle stage, all three oscillators sines.

CONFIG RAW: CONFIG is a text file of "name value..." lines, RAW the stage's left channel as
32-bit floats. Passes when every sample matches the model within 5e-3 and the model is not silent.

mode, U, X23, X32, K, key; per oscillator n: phase, inc, units (phase units a cycle), bound and
wrap (the phase wraps by wrap past bound); amp1 (oscillator 1's amplitude); r: the nine settled
ramp values (a1 a2 a3, left/right of 2, left/right of 3, left/right of 1); y3: oscillator 3's
previous sample.
"""
import sys

import numpy as np


def model(c, n):
    mode = int(c["mode"][0])
    U, X23, X32, K, key = c["U"][0], c["X23"][0], c["X32"][0], c["K"][0], c["key"][0]
    p = [np.float32(c["phase"][i]) for i in range(3)]
    inc = [np.float32(c["inc"][i]) for i in range(3)]
    units, bound, wrap = c["units"], c["bound"], c["wrap"]
    amp1 = c["amp1"][0]
    r = c["r"]
    y3 = c["y3"][0]
    k = 1.0 + (min(max(key, 0.0), 127.0) - 60.0) / 60.0 * K
    s = [(1.0 if mode == 0 else units[i]) * k for i in (1, 2)]
    if mode in (0, 2):
        s = [v * U for v in s]
    W = 320 if 1 <= mode <= 3 else 360
    out = []

    def advance(i):
        p[i] = np.float32(p[i] + inc[i])
        if p[i] > bound[i]:
            p[i] = np.float32(p[i] - wrap[i])

    for _ in range(n):
        o = np.sin(2.0 * np.pi * p[0] / units[0]) * amp1
        advance(0)
        t = o * r[0]
        D = t * 57.29578
        q = int(np.trunc(np.rint(D) / W))
        D -= W * q
        x, y = np.cos(np.radians(D)), np.sin(np.radians(D))
        bx, by = (1.0 + U * x, 1.0 + U * y) if mode in (1, 3) else (x, y)
        d2 = bx * r[1] * s[0] * (1.0 + X32 * y3)
        y2 = np.sin(2.0 * np.pi * (p[1] + d2) / units[1])
        advance(1)
        d3 = by * r[2] * s[1] * (1.0 + X23 * y2)
        y3 = np.sin(2.0 * np.pi * (p[2] + d3) / units[2])
        advance(2)
        left = y2 * r[3] + y3 * r[5]
        if mode in (2, 3):
            left += t * r[7]
        out.append(left)
    return np.array(out)


def main():
    c = {}
    with open(sys.argv[1]) as f:
        for line in f:
            parts = line.split()
            if parts:
                c[parts[0]] = [float(v) for v in parts[1:]]
    x = np.fromfile(sys.argv[2], dtype=np.float32).astype(np.float64)
    y = model(c, len(x))
    err = np.abs(x - y)
    print("max error %.3g over %d samples, peak %.3f" % (err.max(), len(x), np.abs(y).max()))
    sys.exit(0 if err.max() < 5e-3 and np.abs(y).max() > 0.01 else 1)


main()
