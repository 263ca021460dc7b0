#!/usr/bin/python3
"""Checks a rendered float32 file against a reference, independent of the engine.

pm RAW RATE FC FM BETA LEVEL SKIP: the amplitudes at fc + n fm (n = -2..2) equal
    LEVEL |J_n(BETA)|, the sidebands of phase modulation with one sine operator.
pitch RAW RATE F: the fundamental estimated from the zero crossings equals F within 0.5 %.
fundamental RAW RATE SKIP F TOL: the fundamental from the autocorrelation after SKIP samples
    lies within TOL (a fraction) of F.
tones RAW RATE SKIP LEVEL F...: after SKIP samples each tone F has at least amplitude LEVEL; a
    tone written !F stays below LEVEL / 10.
Prints the measured values; exits 1 when a check fails.
"""
import sys

import numpy as np
from scipy import signal, special


def tone_amplitude(x, rate, f):
    n = np.arange(len(x))
    w = np.hanning(len(x))
    return 2.0 * abs(np.sum(x * w * np.exp(-2j * np.pi * f * n / rate))) / np.sum(w)


def pm(args):
    raw, rate, fc, fm, beta, level, skip = args
    x = np.fromfile(raw, dtype=np.float32).astype(np.float64)[int(skip):]
    ok = True
    for n in range(-2, 3):
        f = float(fc) + n * float(fm)
        got = tone_amplitude(x, float(rate), f)
        want = float(level) * abs(special.jv(n, float(beta)))
        print(f"n={n} f={f:.2f} got={got:.4f} want={want:.4f}")
        ok &= abs(got - want) < 0.01
    return ok


def pitch(args):
    raw, rate, f = args
    x = np.fromfile(raw, dtype=np.float32).astype(np.float64)
    x = x - np.mean(x)
    up = np.where((x[:-1] <= 0) & (x[1:] > 0))[0]
    # Upward crossings, refined linearly between the two samples.
    t = up + (-x[up]) / (x[up + 1] - x[up])
    got = float(rate) * (len(t) - 1) / (t[-1] - t[0])
    print(f"got={got:.3f} want={float(f):.3f}")
    return abs(got - float(f)) / float(f) < 0.005


def fundamental(args):
    raw, rate, skip, f, tol = args
    rate = float(rate)
    x = np.fromfile(raw, dtype=np.float32).astype(np.float64)[int(skip):]
    x = x - np.mean(x)
    # The period from the autocorrelation, so a weak first partial still counts: the first lag
    # between 0.5 and 50 ms that comes within 0.9 of the best, refined by a parabola.
    ac = signal.correlate(x, x, mode="full", method="fft")[len(x) - 1:]
    lo, hi = int(rate * 0.0005), int(rate * 0.05)
    best = np.max(ac[lo:hi])
    peaks, _ = signal.find_peaks(ac[lo:hi], height=0.9 * best)
    k = int(peaks[0]) + lo
    a, b, c = ac[k - 1], ac[k], ac[k + 1]
    lag = k + 0.5 * (a - c) / (a - 2 * b + c)
    got = rate / lag
    print(f"got={got:.3f} want={float(f):.3f}")
    return abs(got - float(f)) / float(f) < float(tol)


def tones(args):
    raw, rate, skip, level = args[:4]
    x = np.fromfile(raw, dtype=np.float32).astype(np.float64)[int(skip):]
    ok = True
    for f in args[4:]:
        absent = f.startswith("!")
        got = tone_amplitude(x, float(rate), float(f.lstrip("!")))
        print(f"f={f} got={got:.5f}")
        ok &= got < float(level) / 10 if absent else got >= float(level)
    return ok


if __name__ == "__main__":
    kind, rest = sys.argv[1], sys.argv[2:]
    sys.exit(0 if {"pm": pm, "pitch": pitch, "tones": tones, "fundamental": fundamental}[kind](rest) else 1)
