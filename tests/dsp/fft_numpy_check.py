"""Prints N * ifft of each case, the sum of x[n] e^(+2 pi i nk/N), one line of real parts and
one of imaginary parts per case. Input: per case a line with N, a line of real parts and a
line of imaginary parts."""
import sys

import numpy as np

lines = open(sys.argv[1]).read().split("\n")
i = 0
while i + 2 < len(lines) and lines[i].strip():
    n = int(lines[i])
    x = np.array(lines[i + 1].split(), dtype=np.float64) + 1j * np.array(lines[i + 2].split(), dtype=np.float64)
    assert len(x) == n
    y = n * np.fft.ifft(x)
    print(" ".join(repr(v) for v in y.real))
    print(" ".join(repr(v) for v in y.imag))
    i += 3
