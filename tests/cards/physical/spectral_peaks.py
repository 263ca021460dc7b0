# For each frequency given: the strongest peak of the signal's spectrum within 3 % of it, and
# how far (dB) it stands above the median level between 0.8 and 1.25 times the frequency.
# Arguments: raw little-endian float32 file, sample rate, frequencies in Hz.
import sys

import numpy as np

x = np.fromfile(sys.argv[1], dtype="<f4").astype(np.float64)
rate = float(sys.argv[2])
x = x - x.mean()
n = 1 << 20
spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x)), n))
hz = np.fft.rfftfreq(n, 1.0 / rate)
for f in map(float, sys.argv[3:]):
    near = (hz >= f * 0.97) & (hz <= f * 1.03)
    around = (hz >= f * 0.8) & (hz <= f * 1.25)
    i = np.flatnonzero(near)[np.argmax(spectrum[near])]
    floor = np.median(spectrum[around]) + 1e-30
    print("%.4f %.2f" % (hz[i], 20.0 * np.log10(spectrum[i] / floor + 1e-30)))
