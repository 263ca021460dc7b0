# For each line "raw-file rate hz" of the list given: the centre of the strongest resonance
# within half an octave of hz, from the spectrum averaged over the take (Welch, half-second
# Hann segments), so that a noise-driven resonator is placed by its shape, not by where its
# noise happened to peak. One number per line.
import sys

import numpy as np
from scipy.signal import welch

for line in open(sys.argv[1]):
    path, rate, f = line.split()
    rate, f = float(rate), float(f)
    x = np.fromfile(path, dtype="<f4").astype(np.float64)
    segment = 1 << int(np.ceil(np.log2(rate / 2)))
    hz, power = welch(x - x.mean(), fs=rate, window="hann", nperseg=segment, nfft=8 * segment)
    near = np.flatnonzero((hz >= f / np.sqrt(2.0)) & (hz <= f * np.sqrt(2.0)))
    i = near[np.argmax(power[near])]
    a, b, c = np.log(power[i - 1 : i + 2] + 1e-300)
    d = a - 2 * b + c
    print("%.4f" % (hz[i] + (0.5 * (a - c) / d if d != 0 else 0.0) * (hz[1] - hz[0])))
