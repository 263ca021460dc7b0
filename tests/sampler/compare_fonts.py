#!/usr/bin/env python3
"""Compares two fluidsynth renders of the GM phrase made with two SoundFont files, loosely.

compare_fonts.py A.wav B.wav EVENTS.txt
Per pitched note: fundamental within 1 % and RMS envelopes (10 ms frames, each normalised)
correlated at 0.9 or more; per drum hit the RMS envelopes alone. Exit 1 when a check fails.
"""
import os
import sys

import numpy as np
from scipy.io import wavfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare_renders import FRAME_S, envelope, fundamental, notes  # noqa: E402


def load(path):
    rate, x = wavfile.read(path)
    if x.ndim > 1:
        x = x[:, 0]
    return rate, x.astype(np.float64) / 32768.0


def main():
    rate, a = load(sys.argv[1])
    rate_b, b = load(sys.argv[2])
    assert rate == rate_b
    n = max(len(a), len(b))
    a, b = np.pad(a, (0, n - len(a))), np.pad(b, (0, n - len(b)))
    played, end = notes(sys.argv[3])
    failed = False
    for i, (channel, key, on_ms, off_ms) in enumerate(played):
        next_ms = played[i + 1][2] if i + 1 < len(played) else end + 2000
        lo, hi = int(on_ms * rate / 1000), min(int(next_ms * rate / 1000), n)
        sa, sb = a[lo:hi], b[lo:hi]
        name = "channel %d key %d" % (channel, key)
        ea, eb = envelope(sa, rate, FRAME_S), envelope(sb, rate, FRAME_S)
        r = float(np.corrcoef(ea / ea.max(), eb / eb.max())[0, 1])
        ok = r >= 0.9
        print(("ok   " if ok else "FAIL ") + "%s RMS envelope correlation %.3f" % (name, r))
        failed |= not ok
        if channel == 9:
            continue
        held = slice(int(0.05 * rate), max(int(0.06 * rate), int((off_ms - on_ms) / 1000.0 * rate)))
        expected = 440.0 * 2 ** ((key - 69) / 12.0)
        fa, fb = fundamental(sa[held], rate, expected), fundamental(sb[held], rate, expected)
        ok = abs(fa / fb - 1) <= 0.01
        print(("ok   " if ok else "FAIL ") + "%s fundamental %.2f Hz vs %.2f Hz" % (name, fa, fb))
        failed |= not ok
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
