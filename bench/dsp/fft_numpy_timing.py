"""Prints, for each size given, the nanoseconds numpy.fft takes for one forward and one
inverse transform of a random complex block (best of several runs)."""
import sys
import timeit

import numpy as np

for arg in sys.argv[1:]:
    n = int(arg)
    x = np.random.default_rng(1).standard_normal(n) + 1j * np.random.default_rng(2).standard_normal(n)
    loops = max(1, 200000 // n)
    best = min(timeit.repeat(lambda: np.fft.ifft(np.fft.fft(x)), number=loops, repeat=5))
    print(n, best / loops * 1e9)
