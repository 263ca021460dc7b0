"""Measures each equaliser section's response from its impulse response with
scipy.signal.freqz and compares it with the gains it was set to at 0 Hz, the centre and
Nyquist.

Usage: equalisers_scipy_check.py CASES_FILE
Lines: "case RATE LOW_DB MID_DB HIGH_DB CENTRE_HZ WIDTH" followed by "ir v...".

The section is the bilinear image of (gL + gM s/W + gH s^2) / (1 + s/W + s^2) with s = j at
the centre, so the centre gain is |gM - j W (gL - gH)|: the mid gain itself when the two
shelves are equal.
"""
import sys

import numpy as np
from scipy import signal


def main(path):
    failed = False
    head = None
    with open(path) as f:
        for line in f:
            key, _, rest = line.partition(" ")
            values = [float(v) for v in rest.split()]
            if key == "case":
                head = values
                continue
            rate, low, mid, high, centre, width = head
            ir = np.array(values)
            freqs = [0.0, centre, rate / 2]
            _, h = signal.freqz(ir, worN=freqs, fs=rate)
            gl, gm, gh = 2 ** (low / 6), 2 ** (mid / 6), 2 ** (high / 6)
            want = [gl, abs(gm - 1j * width * (gl - gh)), gh]
            for name, got, w in zip(["DC", "centre", "Nyquist"], np.abs(h), want):
                if abs(got - w) > 0.01 * w:
                    print(f"rate {rate} gains {low}/{mid}/{high} at {centre} Hz: {name} {got:.5f}, want {w:.5f}")
                    failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
