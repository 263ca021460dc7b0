#!/usr/bin/python3
"""Reference model of the oscillator's partial sum (its harmonics table), in float64; run
through pam_reference.py harmonics DIR. Each case names the built table, the four map value
blocks and the output."""
import numpy as np

from pam_reference import raw

TWELFTH = 1.0 / 12.0


def harmonic(series, k):
    if series in (1, 2, 3, 4):
        odd = {1: 3, 2: 5, 3: 7, 4: 10}[series] * TWELFTH
        return k // 2 + 1 + (odd if k % 2 else 0.0)
    if series in (5, 6):
        extra = [0.0, 3 * TWELFTH, (5 if series == 5 else 7) * TWELFTH][k % 3]
        return k // 3 + 1 + extra
    if series == 7:
        return k // 4 + 1 + [0.0, 3 * TWELFTH, 7 * TWELFTH, 10 * TWELFTH][k % 4]
    return k + 1.0


def check(c, d):
    b = raw(d, c["table"])
    n = len(b)
    lh, p = int(c["lh"]), int(c["p"])
    amp, off, spread, phase = (raw(d, c[k]) for k in ("amp", "offset", "spread", "phase"))
    series, tilt, amplog, markstep = (int(c[k]) for k in ("series", "tilt", "amplog", "markstep"))
    h = np.zeros(lh)
    written = False
    for k in range(p):
        if markstep == 1 and k % 2 == 0 or markstep > 1 and k % markstep != 0:
            continue
        a = amp[k] ** (2 ** amplog)
        if abs(a) <= 0.0025:
            continue
        if tilt == 1:
            a *= 1 - 0.5 * k / p
        elif tilt != 0:
            a *= 1 - k / p
        o = off[k] ** 2
        s = harmonic(series, k) * (spread[k] ** 3 + 1) / lh
        if s > 1:
            s = 0.999
        j = np.arange(lh)
        phi = np.mod(phase[k] + j * s, 1.0)
        y = np.mod(n * phi, n)
        i = np.floor(y).astype(int)
        nb = np.where(i + 1 >= n, 0, i + 1)
        v = b[i] + (b[nb] - b[i]) * (y - i)
        h = o + (h + a * v if written else a * v)
        written = True
    got = raw(d, c["out"])
    err = float(np.max(np.abs(got - h)))
    if err > float(c.get("tol", "2e-3")):
        k = int(np.argmax(np.abs(got - h)))
        return "entry %d: got %.7f, model %.7f" % (k, got[k], h[k])
    return None

