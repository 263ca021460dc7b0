"""Measures each filter's corner from its impulse responses with scipy.signal.freqz and checks
that it lands on the same hertz at every rate as at the first rate of its case.

Usage: filter_corner_check.py CASES_FILE
Lines: "case NAME KIND TOLERANCE48 TOLERANCE96", then per rate "rate R", "h v..." (the impulse
response), 44.1 kHz first.
KIND: lp (-3 dB below the lowest band), hp (-3 dB below the gain at 10 kHz), peak, dip (deepest
point), quarter (where the phase has turned a quarter turn), sinepeak (the peak of the gains of
steady sines, given per rate as lines "s HZ v..." of the output, input level SINE_LEVEL).
"""
import sys

import numpy as np
from scipy import signal

FREQS = np.geomspace(20.0, 20000.0, 6000)
SINE_LEVEL = 0.1


def sine_peak(sines):
    """The peak of the sines' gains, placed between grid points by a parabola on log hertz."""
    hz = np.array([f for f, _ in sines])
    gain = np.array([20 * np.log10(np.sqrt(np.mean(v**2)) * np.sqrt(2) / SINE_LEVEL) for _, v in sines])
    i = int(np.argmax(gain))
    if i == 0 or i == len(gain) - 1:
        return float("nan")
    a, b, c = gain[i - 1 : i + 2]
    d = a - 2 * b + c
    step = np.log(hz[i + 1] / hz[i])
    return float(hz[i] * np.exp((0.5 * (a - c) / d if d != 0 else 0.0) * step))


def corner(h, rate, kind):
    f = FREQS[FREQS < 0.45 * rate]
    _, H = signal.freqz(h, worN=f, fs=rate)
    mag = np.abs(H)
    if kind == "lp":
        below = np.nonzero(mag < mag[0] / np.sqrt(2))[0]
        return f[below[0]] if len(below) else float("nan")
    if kind == "hp":
        ref = np.abs(signal.freqz(h, worN=[10000.0], fs=rate)[1][0])
        below = np.nonzero(mag[f < 10000.0] < ref / np.sqrt(2))[0]
        return f[below[-1]] if len(below) else float("nan")
    if kind == "peak":
        return f[np.argmax(mag)]
    if kind == "dip":
        return f[np.argmin(mag)]
    if kind == "quarter":
        phase = np.unwrap(np.angle(H))
        turned = np.nonzero(phase - phase[0] < -np.pi / 2)[0]
        return f[turned[0]] if len(turned) else float("nan")
    raise ValueError(kind)


def main(path):
    cases = []
    with open(path) as fh:
        for line in fh:
            key, _, rest = line.partition(" ")
            if key == "case":
                name, kind, tol48, tol96 = rest.split()
                tol = {48000: float(tol48), 96000: float(tol96)}
                cases.append({"name": name, "kind": kind, "tol": tol, "runs": []})
            elif key == "rate":
                cases[-1]["runs"].append([int(rest), None])
            elif key == "h":
                cases[-1]["runs"][-1][1] = np.array([float(v) for v in rest.split()])
            elif key == "s":
                values = rest.split()
                run = cases[-1]["runs"][-1]
                run[1] = (run[1] or []) + [(float(values[0]), np.array([float(v) for v in values[1:]]))]
    failed = False
    for c in cases:
        found = [
            (rate, sine_peak(h) if c["kind"] == "sinepeak" else corner(h, rate, c["kind"])) for rate, h in c["runs"]
        ]
        ref = found[0][1]
        ok = np.isfinite(ref) and all(abs(hz / ref - 1) <= c["tol"].get(rate, 0) for rate, hz in found[1:])
        text = ", ".join(f"{hz:.1f} Hz at {rate}" for rate, hz in found)
        print(f"{c['name']} ({c['kind']}): {text} {'ok' if ok else 'MISMATCH'}")
        failed = failed or not ok
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
