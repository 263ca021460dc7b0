"""The strongest frequency of a mono float32 block against the note's, by an independent FFT.

Arguments: the block and, in one string, the expected frequency, the sample rate and the
allowed relative error.
"""
import sys

import numpy as np
from scipy import signal

block = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
hz, rate, tol = (float(x) for x in sys.argv[2].split(","))
freqs, power = signal.periodogram(block, fs=rate, window="hann", nfft=1 << 18)
peak = freqs[np.argmax(power)]
print("peak", peak, "expected", hz)
sys.exit(0 if abs(peak - hz) <= tol * hz else 1)
