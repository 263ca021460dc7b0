# The frequency of the strongest tone in the left channel of raw little-endian 32-bit float
# stereo frames: a Hann-windowed FFT peak, refined by a parabola through the log magnitudes.
import sys

import numpy as np

frames = np.fromfile(sys.argv[1], dtype="<f4").reshape(-1, 2)[:, 0].astype(np.float64)
rate = float(sys.argv[2])
spectrum = np.abs(np.fft.rfft(frames * np.hanning(len(frames))))
k = int(np.argmax(spectrum[1:-1])) + 1
a, b, c = np.log(spectrum[k - 1 : k + 2] + 1e-300)
offset = 0.5 * (a - c) / (a - 2 * b + c)
print("%.6f" % ((k + offset) * rate / len(frames)))
