#!/usr/bin/python3
"""One block of the four-operator routing matrix, computed apart from the engine.

fm_matrix_model.py STATE RAW: STATE holds one value per line, in this order: the block
length n, the output level L, the depth D, sixteen parameter values of the routing levels
(source s, destination d at 4 s + d, as stored: -1000..1000), the carrier phase and
increment, per operator its phase, increment, depth at the block start and depth at its end,
the three operator outputs and the carrier feedback before the block. RAW holds the engine's
n float32 samples. The matrix levels become gains here (sign(v) 10^((|v|/1000 * 60 - 60) / 20),
0 below 0.999). Phase modulation: operator k reads sin at (its phase + routed inputs), the
carrier at (its phase + routed inputs), the carrier output feeds back scaled by L D 65536.
Exits 1 when a sample differs by more than 2e-3.
"""
import sys

import numpy as np

P = 65536.0


def level_to_lin(v):
    x = abs(v) / 1000.0
    if x < 0.000999:
        return 0.0
    return float(np.sign(v)) * 10 ** ((x * 60 - 60) / 20)


def main(state_file, raw_file):
    s = [float(x) for x in open(state_file).read().split()]
    n = int(s[0])
    L, D = s[1], s[2]
    m = [level_to_lin(v) for v in s[3:19]]
    cp, ci = s[19], s[20]
    ops = s[21:33]
    ph = [ops[4 * k] for k in range(3)]
    inc = [ops[4 * k + 1] for k in range(3)]
    d = [ops[4 * k + 2] for k in range(3)]
    target = [ops[4 * k + 3] for k in range(3)]
    o = s[33:36]
    fb = s[36]
    step = [(target[k] - d[k]) / n for k in range(3)]
    table = np.sin(2 * np.pi * np.arange(65536) / 65536)
    table /= np.max(np.abs(table))

    def read(x):
        return table[int(np.rint(x)) & 65535]

    F = P * D
    out = []
    for _ in range(n):
        c = fb
        o1 = d[0] * read(c * m[1] + o[0] * m[5] + o[1] * m[9] + o[2] * m[13] + ph[0])
        o2 = d[1] * read(c * m[2] + o1 * m[6] + o[1] * m[10] + o[2] * m[14] + ph[1])
        o3 = d[2] * read(c * m[3] + o1 * m[7] + o2 * m[11] + o[2] * m[15] + ph[2])
        o = [o1, o2, o3]
        x0 = c * m[0] + o1 * m[4] + o2 * m[8] + o3 * m[12]
        y = L * read(x0 + cp)
        cp += ci
        fb = y * L * F
        out.append(y)
        for k in range(3):
            ph[k] += inc[k]
            d[k] += step[k]
    got = np.fromfile(raw_file, dtype=np.float32)
    err = float(np.max(np.abs(np.array(out) - got)))
    print(f"max error {err:.6f} over {n} samples, peak {float(np.max(np.abs(got))):.4f}")
    return err < 2e-3


if __name__ == "__main__":
    sys.exit(0 if main(sys.argv[1], sys.argv[2]) else 1)
