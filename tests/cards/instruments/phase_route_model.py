# One block of the one-phase FM card against a plain model of its five routes: sine carrier and
# modulator, envelopes at a constant raw level, linear curves. Exits 1 when the block differs.
import sys

import numpy as np

raw = sys.argv[1]
vals = [float(x) for x in sys.argv[2].split()]
p, inc, route = vals[0], vals[1], int(vals[2])
d1, d2, d3, e1, level = vals[3:8]
block = np.fromfile(raw, dtype=np.float32).reshape(-1, 2)


def w(x):
    return np.sin(2 * np.pi * x)


def stage(at, depth):
    return depth * w(at) if depth > 0 else 0.0


want = np.zeros(block.shape[0])
for f in range(block.shape[0]):
    if route == 0:
        t = p + stage(p, d3)
        u = p + stage(t, d2)
        h = p + stage(u, d1)
    elif route == 1:
        h = p + stage(p + stage(p, d3) + stage(p, d2), d1)
    elif route == 2:
        h = p + stage(p, d3) + stage(p, d2) + stage(p, d1)
    elif route == 3:
        h = p + stage(p + stage(p, d3), d2) + stage(p, d1)
    else:
        h = p
    want[f] = w(h) * e1 * level
    p += inc
    while p >= 1.0:
        p -= 1.0
err = max(np.max(np.abs(block[:, 0] - want)), np.max(np.abs(block[:, 1] - want)))
print("max error", err, "peak", np.max(np.abs(want)))
sys.exit(0 if err < 2e-3 and np.max(np.abs(want)) > 0.05 else 1)
