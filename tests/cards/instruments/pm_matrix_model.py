# One block of the six-oscillator phase-modulation card against a plain model of its matrix:
# oscillators 1 and 2 (sines) with routes 1->1 and 2->1, envelopes at a constant level, linear
# curves. Exits 1 when the card's block differs.
import sys

import numpy as np

raw = sys.argv[1]
(p1, i1, a1, p2, i2, a2, o1, o2, r11, r21, e1, left, right, level) = [float(x) for x in sys.argv[2].split()]
block = np.fromfile(raw, dtype=np.float32).reshape(-1, 2)
ph = np.array([p1, p2])
o = np.array([o1, o2])
want = np.zeros_like(block, dtype=np.float64)
for f in range(block.shape[0]):
    u1 = o[0] * r11 + o[1] * r21
    y1 = np.sin(2 * np.pi * (ph[0] + u1)) * a1
    y2 = np.sin(2 * np.pi * ph[1]) * a2
    ph += [i1, i2]
    o = np.array([y1 * e1, y2 * e1])
    gain = e1 * level
    want[f] = [o[0] * left * gain, o[0] * right * gain]
err = np.max(np.abs(want - block))
print("max error", err, "peak", np.max(np.abs(want)))
sys.exit(0 if err < 2e-3 * max(1.0, np.max(np.abs(want))) and np.max(np.abs(want)) > 0.05 else 1)
