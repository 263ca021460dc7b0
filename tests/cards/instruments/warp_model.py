"""A block of two warped sine oscillators, computed independently, against the card's.

Arguments: the block (interleaved float32 stereo) and, in one string, per oscillator its phase,
increment, abs flag, left and right gain, amplitude and three warp amplitudes, then the phase
limit, the wrap, the voice level, the DC blocker's pole and per channel its last input and output.
"""
import sys

import numpy as np

block = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
v = [float(x) for x in sys.argv[2].split()]
oscs = [v[0:9], v[9:18]]
limit, wrap, level = v[18:21]
# The card's DC blocker after the mix: its pole, then per channel its last input and output.
pole = np.float32(v[21])
history = [v[22:24], v[24:26]]
frames = len(block) // 2
left = np.zeros(frames)
right = np.zeros(frames)
for phase, inc, absolute, lg, rg, amp, a1, a2, a3 in oscs:
    p = np.float32(phase)
    for f in range(frames):
        x = np.float64(p)
        for a in (a1, a2, a3):
            w = np.sin(2 * np.pi * x) * a
            x = (abs(w) if absolute else w) * x
        s = amp * np.sin(2 * np.pi * x)
        left[f] += s * lg
        right[f] += s * rg
        p = np.float32(p + np.float32(inc))
        if p > limit:
            p = np.float32(p - np.float32(wrap))
model = np.empty(2 * frames)
model[0::2] = left * level
model[1::2] = right * level
for c in (0, 1):
    x1, y1 = (np.float32(h) for h in history[c])
    for f in range(frames):
        x = np.float32(model[2 * f + c])
        y = np.float32(np.float32(x - x1) + np.float32(pole * y1))
        x1, y1 = x, y
        model[2 * f + c] = y
err = np.max(np.abs(model - block))
print("max error", err, "peak", np.max(np.abs(model)))
if err >= 2e-4:
    print("card", block[:8])
    print("model", model[:8])
    print("args", v)
sys.exit(0 if err < 2e-4 and np.max(np.abs(model)) > 1e-3 else 1)
