#!/usr/bin/python3
"""An independent model of one sub-block of the two phase-modulation cards' oscillator stages.

CONFIG RAW: CONFIG is a text file of "name value..." lines, RAW the stage's left channel as
32-bit floats. Passes when every sample matches the model within 5e-3 (the nested reads
magnify single-precision rounding; a wrong formula is off by tenths).

warp: card warp, phase, inc, d1 d2 d3, abs (0/1), P, Q, gain: oscillator 1 (a sine) read at
  t after three stages t := |sin(2 pi t) d| t (or without the absolute value); the phase wraps
  by Q at P.
route: card route, phase, inc, d1 d2 d3, route, gain: a sine carrier read at the phase pushed
  by three modulators reading a saw at the carrier's phase, nested by the route.
"""
import sys

import numpy as np


def saw(x):
    return 2.0 * np.mod(x + 0.5, 1.0) - 1.0


def sine(x):
    return np.sin(2.0 * np.pi * x)


def warp(c, n):
    phase, inc = c["phase"][0], c["inc"][0]
    d, absolute = c["d"], c["abs"][0] > 0
    P, Q = c["P"][0], c["Q"][0]
    out = []
    for _ in range(n):
        t = phase
        for j in range(3):
            s = sine(t) * d[j]
            t = (abs(s) if absolute else s) * t
        out.append(sine(t))
        phase = np.float32(phase + inc)
        if phase >= P:
            phase = np.float32(phase - Q)
    return np.array(out), np.zeros(n, dtype=bool)


def route(c, n):
    phi, inc = c["phase"][0], c["inc"][0]
    d1, d2, d3 = c["d"]
    r = int(c["route"][0])
    out, near = [], []
    for _ in range(n):
        inputs = [phi]
        if r == 0:
            a = phi + d3 * saw(phi)
            b = phi + d2 * saw(a)
            z = phi + d1 * saw(b)
            inputs += [a, b]
        elif r == 1:
            a = phi + d3 * saw(phi) + d2 * saw(phi)
            z = phi + d1 * saw(a)
            inputs += [a]
        elif r == 2:
            z = phi + (d3 + d2 + d1) * saw(phi)
        elif r == 3:
            a = phi + d3 * saw(phi)
            z = phi + d2 * saw(a) + d1 * saw(phi)
            inputs += [a]
        else:
            z = phi
        out.append(sine(z))
        # A saw read right at its jump may fall either side of it in single precision.
        near.append(any(abs(np.mod(x + 0.5, 1.0)) < 1e-4 or abs(np.mod(x + 0.5, 1.0) - 1.0) < 1e-4 for x in inputs))
        phi = np.float32(phi + inc)
        while phi >= 1.0:
            phi = np.float32(phi - 1.0)
    return np.array(out), np.array(near)


def main():
    c = {}
    with open(sys.argv[1]) as f:
        for line in f:
            parts = line.split()
            if parts:
                c[parts[0]] = [float(v) for v in parts[1:]]
    x = np.fromfile(sys.argv[2], dtype=np.float32).astype(np.float64)
    model = warp if c["card"][0] == 0 else route
    y, near = model(c, len(x))
    y = y * c["gain"][0]
    err = np.abs(x - y)
    err[near] = 0.0
    if "PHASE_FM_MODEL_DEBUG" in __import__("os").environ:
        for i in range(len(x)):
            print(i, x[i], y[i], near[i])
    print("max error %.3g over %d samples (%d at a jump), peak %.3f" % (err.max(), len(x), near.sum(), np.abs(y).max()))
    sys.exit(0 if err.max() < 5e-3 and np.abs(y).max() > 0.01 else 1)


main()
