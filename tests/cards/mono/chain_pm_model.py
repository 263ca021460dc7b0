#!/usr/bin/python3
"""Four sines at one frequency in a phase-modulation chain, computed apart from the card.

chain_pm_model.py STATE RAW: STATE holds one value per line: the block length n, the block
count B, the first block compared C, the starting phase (cycles), the step per sample, the
threshold t, the output gain; then per block the three depths d1 d2 d3 and the filter
coefficients b0 b1 b2 a1 a2. RAW holds the card's B x n float32 samples of one channel.
Operator 1 is sin(2 pi ph), operator k+1 sin(2 pi (ph + dk x operator k)); the fourth is the
output, pushed to +-2 when beyond t, then a two-pole filter from rest, times the gain.
Exits 1 when a sample of blocks C.. differs by more than 2e-3.
"""
import sys

import numpy as np


def main(state_file, raw_file):
    s = [float(x) for x in open(state_file).read().split()]
    n, blocks, first = int(s[0]), int(s[1]), int(s[2])
    phase, step, t, gain = s[3], s[4], s[5], s[6]
    per = np.array(s[7:]).reshape(blocks, 8)
    raw = np.fromfile(raw_file, dtype=np.float32).astype(np.float64)
    # The card adds the step to a float32 phase sample by sample.
    ph = np.empty(n * blocks, dtype=np.float32)
    p = np.float32(phase)
    for i in range(n * blocks):
        ph[i] = p
        p = np.float32(p + np.float32(step))
    ph = ph.astype(np.float64)
    depth = np.repeat(per[:, 0:3], n, axis=0)
    s1 = np.sin(2 * np.pi * ph)
    s2 = np.sin(2 * np.pi * (ph + depth[:, 0] * s1))
    s3 = np.sin(2 * np.pi * (ph + depth[:, 1] * s2))
    x = np.sin(2 * np.pi * (ph + depth[:, 2] * s3))
    x = np.where(np.abs(x) > t, 2.0 * np.where(x > 0, 1.0, -1.0), x)
    y = np.zeros_like(x)
    x1 = x2 = y1 = y2 = 0.0
    for i in range(len(x)):
        b0, b1, b2, a1, a2 = per[i // n, 3:8]
        v = b0 * x[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, x[i], y1, v
        y[i] = v
    want = y * gain
    worst = np.max(np.abs(want[first * n:] - raw[first * n:]))
    print("largest difference %.3g" % worst)
    return 0 if worst <= 2e-3 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
