#!/usr/bin/python3
"""One block of the four-voice phase-bending FM card, computed apart from the card.

orbek_fm_model.py STATE RAW: STATE holds one value per line: the sample count n, the phase
step per sample, the routing (0..4), then the three depths d1 d2 d3 (both envelopes sit at
level 1, so each is its base plus its envelope amount). RAW holds the card's n float32
samples of one channel. Carrier and modulator are sin(2 pi x); a term whose depth is 0 or
below is left out. Exits 1 when a sample differs by more than 1e-3.
"""
import sys

import numpy as np


def main(state_file, raw_file):
    s = [float(x) for x in open(state_file).read().split()]
    n, step, routing = int(s[0]), s[1], int(s[2])
    d1, d2, d3 = s[3], s[4], s[5]
    raw = np.fromfile(raw_file, dtype=np.float32).astype(np.float64)
    # The card adds the step to a float32 phase and wraps it below 1.
    ph = np.empty(n, dtype=np.float32)
    p = np.float32(0)
    for i in range(n):
        ph[i] = p
        p = np.float32(p + np.float32(step))
        while p >= 1:
            p = np.float32(p - 1)
    P = ph.astype(np.float64)

    def w(x):
        return np.sin(2 * np.pi * x)

    def term(d, x):
        return d * w(x) if d > 0 else 0.0

    if routing == 0:
        t = P + term(d3, P)
        u = P + term(d2, t)
        h = P + term(d1, u)
    elif routing == 1:
        t = P + term(d3, P) + term(d2, P)
        h = P + term(d1, t)
    elif routing == 2:
        h = P + term(d3, P) + term(d2, P) + term(d1, P)
    elif routing == 3:
        t = P + term(d3, P)
        h = P + term(d2, t) + term(d1, P)
    else:
        h = P
    want = w(h)
    worst = np.max(np.abs(want - raw[:n]))
    print("largest difference %.3g" % worst)
    return 0 if worst <= 1e-3 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
