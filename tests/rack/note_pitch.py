# For each line "raw-file rate hz" of the list given, one line of seven numbers:
# - the strongest spectral peak within half an octave of hz, how far (dB) it stands above the
#   median level of that span, how far below the strongest peak above 30 Hz it lies, and how far
#   the strongest level from 30 Hz to below that span lies above it (an octave-low note's own
#   fundamental lies there);
# - the period the waveform repeats at: the fundamental within half an octave of hz whose first
#   16 harmonics, weighted 1/k, sum highest; how far (dB) its strongest odd harmonic lies above its
#   strongest even one (an octave-high note has no odd ones); and how far the strongest odd
#   multiple of half that fundamental lies above its harmonics (an octave-low note has them).
# A listener hears the period, not the loudest partial: a tone whose fundamental falls into a
# null of its spectrum still sounds at its period.
import sys

import numpy as np

HARMONICS = 16

for line in open(sys.argv[1]):
    path, rate, f = line.split()
    rate, f = float(rate), float(f)
    x = np.fromfile(path, dtype="<f4").astype(np.float64)
    x = x - x.mean()
    n = 1 << 20
    spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x)), n)) + 1e-30
    hz = np.fft.rfftfreq(n, 1.0 / rate)
    binHz = hz[1]
    near = (hz >= f / np.sqrt(2.0)) & (hz <= f * np.sqrt(2.0))
    i = np.flatnonzero(near)[np.argmax(spectrum[near])]
    # A parabola through the peak's three bins on the log scale places it between them.
    a, b, c = np.log(spectrum[i - 1 : i + 2])
    d = a - 2 * b + c
    peak = hz[i] + (0.5 * (a - c) / d if d != 0 else 0.0) * binHz
    floor = np.median(spectrum[near])
    top = spectrum[hz >= 30.0].max()
    below = (hz >= 30.0) & (hz < 0.97 * f / np.sqrt(2.0))
    low = spectrum[below].max() if below.any() else 1e-30

    def level(fs):
        # Interpolated magnitudes, 0 at and above the Nyquist frequency.
        at = np.asarray(fs) / binHz
        j = np.minimum(at.astype(np.int64), len(spectrum) - 2)
        g = at - j
        return np.where(at < len(spectrum) - 2, (1 - g) * spectrum[j] + g * spectrum[j + 1], 0.0)

    k = np.arange(1, HARMONICS + 1)

    def harmonic_sum(f0):
        return (level(np.multiply.outer(f0, k)) / k).sum(axis=1)

    # A one-cent grid over the span, then a hundredth of a cent around its best.
    candidates = f * 2.0 ** (np.arange(-600, 601) / 1200.0)
    best = candidates[np.argmax(harmonic_sum(candidates))]
    fine = best * 2.0 ** (np.arange(-150, 151) / 120000.0)
    period = fine[np.argmax(harmonic_sum(fine))]
    odd = level((2 * k - 1) * period).max()
    even = level(2 * k * period).max()
    half = level((2 * k - 1) * period / 2).max()
    print(
        "%.4f %.2f %.2f %.2f %.4f %.2f %.2f"
        % (
            peak,
            20 * np.log10(spectrum[i] / floor),
            20 * np.log10(top / spectrum[i]),
            20 * np.log10(low / spectrum[i]),
            period,
            20 * np.log10(odd / even),
            20 * np.log10(half / max(odd, even)),
        )
    )
