"""Prints the strongest frequency of a raw little-endian float32 mono signal: path rate."""
import sys

import numpy as np
from scipy import fft, signal

data = np.fromfile(sys.argv[1], dtype="<f4").astype(np.float64)
rate = float(sys.argv[2])
spectrum = np.abs(fft.rfft(data * signal.windows.hann(len(data))))
k = int(np.argmax(spectrum[1:])) + 1
# Parabolic interpolation of the log magnitude around the peak bin.
a, b, c = np.log(spectrum[k - 1 : k + 2] + 1e-30)
k += 0.5 * (a - c) / (a - 2 * b + c)
print(k * rate / len(data))
