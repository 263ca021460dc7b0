# For each line "raw-file rate hz" of the list given: the strongest spectral peak within half an
# octave of hz, how far (dB) it stands above the median level of that span, and how far below the
# strongest peak of the whole spectrum above 30 Hz it lies. One line of three numbers per entry.
import sys

import numpy as np

for line in open(sys.argv[1]):
    path, rate, f = line.split()
    rate, f = float(rate), float(f)
    x = np.fromfile(path, dtype="<f4").astype(np.float64)
    x = x - x.mean()
    n = 1 << 20
    spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x)), n)) + 1e-30
    hz = np.fft.rfftfreq(n, 1.0 / rate)
    near = (hz >= f / np.sqrt(2.0)) & (hz <= f * np.sqrt(2.0))
    i = np.flatnonzero(near)[np.argmax(spectrum[near])]
    # A parabola through the peak's three bins on the log scale places it between them.
    a, b, c = np.log(spectrum[i - 1 : i + 2])
    d = a - 2 * b + c
    peak = hz[i] + (0.5 * (a - c) / d if d != 0 else 0.0) * (hz[1] - hz[0])
    floor = np.median(spectrum[near])
    top = spectrum[hz >= 30.0].max()
    print("%.4f %.2f %.2f" % (peak, 20 * np.log10(spectrum[i] / floor), 20 * np.log10(top / spectrum[i])))
