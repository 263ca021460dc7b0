"""Prints the nanoseconds scipy.signal.oaconvolve takes per stereo frame to convolve 10 s of
stereo noise at 44.1 kHz with an impulse response of the given length (best of five)."""
import sys
import timeit

import numpy as np
from scipy.signal import oaconvolve

taps = int(sys.argv[1])
frames = 441000
x = np.random.default_rng(1).standard_normal((2, frames)).astype(np.float32)
h = np.random.default_rng(2).standard_normal((2, taps)).astype(np.float32)
best = min(timeit.repeat(lambda: oaconvolve(x, h, axes=1), number=1, repeat=5))
print(taps, best / frames * 1e9)
