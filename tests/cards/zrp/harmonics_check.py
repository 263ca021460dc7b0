#!/usr/bin/python3
"""Measures the harmonics of a rendered tone, independent of the engine.

RAW RATE F0 pure|rich: the amplitudes at 2 F0 .. 8 F0 relative to the one at F0. "pure" passes
when every ratio is below 0.001, "rich" when their sum is above 0.05. Prints the ratios.
"""
import sys

import numpy as np


def amplitude(x, rate, f):
    n = np.arange(len(x))
    w = np.hanning(len(x))
    return 2.0 * abs(np.sum(x * w * np.exp(-2j * np.pi * f * n / rate))) / np.sum(w)


def main():
    raw, rate, f0, mode = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
    x = np.fromfile(raw, dtype=np.float32).astype(np.float64)
    base = amplitude(x, rate, f0)
    ratios = [amplitude(x, rate, k * f0) / base for k in range(2, 9)]
    print("fundamental %.5f ratios %s" % (base, " ".join("%.5f" % r for r in ratios)))
    ok = max(ratios) < 0.001 if mode == "pure" else sum(ratios) > 0.05
    sys.exit(0 if ok and base > 0.01 else 1)


main()
