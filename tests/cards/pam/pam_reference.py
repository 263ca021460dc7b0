#!/usr/bin/python3
"""Reference models of the oscillator's table readers and distortion curves, in float64.

  pam_reference.py kernels DIR   every DIR/<case>.txt: a table reader run over one block
  pam_reference.py dist DIR      every DIR/<case>.txt: one distortion curve over a block
  pam_reference.py harmonics DIR every DIR/<case>.txt: one table of partials

Each case names its raw float32 files (table, fm, sync, base, in, out). Exit 0 when every
case matches the recorded output; the report names the first mismatch otherwise.
"""
import glob
import math
import os
import sys

import numpy as np


def load_case(path):
    vals = {}
    with open(path) as f:
        for line in f:
            k, v = line.split()
            vals[k] = v
    return vals


def raw(dirname, name, n=None):
    p = os.path.join(dirname, name)
    if not os.path.exists(p):
        return np.zeros(n or 0)
    return np.fromfile(p, dtype="<f4").astype(np.float64)


def wrap(y, n):
    y = math.fmod(y, n)
    if y < 0:
        y += n
    if y >= n:
        y -= n
    return y


def read(t, n, y):
    i = math.floor(y)
    j = 0 if i + 1 >= n else i + 1
    return t[i] + (t[j] - t[i]) * (y - i)


def kernel(c, d):
    t = raw(d, c["table"])
    n = int(c["n"])
    samples = int(c["samples"])
    p0 = float(c["p0"])
    inc = float(c["inc"])
    kind = c["kind"]  # plain, reverse, pm, pmabs, fm, fmabs
    voices = int(c.get("voices", "0"))
    sync = c.get("sync", "0") == "1"
    fm = raw(d, c.get("fm", "none"), samples)
    s = raw(d, c.get("syncin", "none"), samples)
    base = raw(d, c.get("base", "none"), samples)
    out = base.copy() if len(base) else np.zeros(samples)
    step = n * inc
    x = wrap(float(c["phase"]) + p0, n)
    xv = [wrap(float(c["dphase%d" % v]) + p0, n) for v in range(voices)]
    cv = [n * float(c["dinc%d" % v]) for v in range(voices)]
    theta = float(c.get("theta", "0"))
    p = float(c.get("last", "0"))
    for k in range(samples):
        m = fm[k] if len(fm) else 0.0
        if kind in ("pmabs", "fmabs"):
            m = abs(m)
        if kind in ("fm", "fmabs"):
            x += step * (1 + m)
        elif kind == "reverse":
            x -= step
        else:
            x += step
        if sync and s[k] > theta and p < theta:
            x = p0
            xv = [p0] * voices
        x = wrap(x, n)
        if sync:
            p = s[k]
        y = wrap(x + m, n) if kind in ("pm", "pmabs") else x
        v = read(t, n, y)
        for i in range(voices):
            xv[i] = wrap(xv[i] + (cv[i] * (1 + m) if kind in ("fm", "fmabs") else cv[i]), n)
            v += read(t, n, wrap(xv[i] + m, n) if kind in ("pm", "pmabs") else xv[i])
        out[k] = out[k] + v if c.get("add", "0") == "1" else v
    got = raw(d, c["out"])
    err = float(np.max(np.abs(got - out)))
    # Positions run in float32 here and in float64 in the model.
    if err > 5e-3:
        k = int(np.argmax(np.abs(got - out)))
        return "sample %d: got %.7f, model %.7f" % (k, got[k], out[k])
    phase = x - p0
    if phase < 0:
        phase += n
    if abs(float(c["phase_out"]) - phase) > 1e-2 and abs(abs(float(c["phase_out"]) - phase) - n) > 1e-2:
        return "phase: got %s, model %.6f" % (c["phase_out"], phase)
    if "sine_hz" in c:
        # A sine table read at this increment is a sine of that frequency.
        rate = float(c["rate"])
        ks = np.arange(1, samples + 1)
        start = (float(c["phase"]) + p0) / n
        ref = np.sin(2 * np.pi * (start + ks * float(c["sine_hz"]) / rate))
        e = float(np.max(np.abs(got - ref)))
        if e > 1e-3:
            return "sine deviates by %g" % e
    return None


def dist(c, d):
    x = raw(d, c["in"])
    kind = int(c["type"])
    cc = float(c["c"])
    w = float(c["w"])
    e = 5.0 ** (cc + float(c["inpvol"]))
    if kind == 1:
        h = 2.0 ** (-8 * cc * cc)
        m = x * e
        y = np.where(np.abs(m) > h, np.sign(m), m / h)
        ref = x + (y - x) * w
    elif kind == 2:
        g = 32 * cc ** 3 + 0.0001
        s = math.sin(g) if g < 1.57 else 1.0
        ref = x + w * (np.sin(x * g * e) / s - x)
    elif kind == 3:
        g = 32 * cc * cc + 0.0001
        s = 1.1 if g >= 1 else math.sin(g) + 0.1
        m = x * e
        ref = x + w * (np.sin(m * (g + 0.1 - g * m)) / s - x)
    elif kind == 4:
        q = cc * cc + 0.000001
        ref = x + w * (q * np.floor(x * e / q + 0.5) - x)
    else:
        ref = x + (x * cc - x) * w
    got = raw(d, c["out"])
    err = float(np.max(np.abs(got - ref)))
    if err > float(c.get("tol", "1e-4")):
        k = int(np.argmax(np.abs(got - ref)))
        return "type %d sample %d: got %.7f, model %.7f" % (kind, k, got[k], ref[k])
    return None


def main():
    mode, d = sys.argv[1], sys.argv[2]
    if mode == "harmonics":
        from pam_harmonics_reference import check
    else:
        check = kernel if mode == "kernels" else dist
    cases = sorted(glob.glob(os.path.join(d, "*.txt")))
    if not cases:
        print("no cases")
        return 1
    for path in cases:
        why = check(load_case(path), d)
        if why:
            print("%s: %s" % (os.path.basename(path), why))
            return 1
    print("%d cases match" % len(cases))
    return 0


if __name__ == "__main__":
    sys.exit(main())
