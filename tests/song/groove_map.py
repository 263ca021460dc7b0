# Swung ticks of the groove time map, in single precision, for a few settings; prints
# "mode tick result" lines for the test to compare with.
import sys

import numpy as np

f = np.float32


def rnd(x):
    return int(np.rint(f(x)))


def groove(t, Q, mode, G, c, b, a, offs):
    if mode == 0 or Q <= 0:
        return t
    w = 0
    while t < 0:
        t += 30720
        w += 1
    off = rnd(f(offs) * f(Q) * f(0.25))
    t += off
    D = f(1) + G[4]
    r4, r2, r1, beat, bar = t % (4 * Q), t % (2 * Q), t % Q, t // Q, t // (4 * Q)
    h = max(f(Q) * f(0.5), f(0.001))
    q = max(f(Q) * f(0.25), f(0.001))
    A = (f(1) - c * D) * f(2) * f(Q)
    if r4 < 2 * Q:
        W = (f(1) - b * D) * A * f(0.5)
        S, L, k = (f(0), W, 8) if r2 < Q else (W, A - W, 10)
    else:
        A2 = f(4) * f(Q) - A
        W = (f(1) - b * D) * A2 * f(0.5)
        S, L, k = (A, W, 12) if r2 < Q else (A + W, A2 - W, 14)
    r1f = f(r1)
    accent = (G[k] if r1f < h else G[k + 1]) * D + f(1)
    J = beat % 4
    K = 2 if (mode == 2 and J == 3) or (mode == 3 and J in (1, 3)) or (mode == 4 and J in (2, 3)) else 1
    E = f(np.clip((a * D + f(1)) * (G[J] * D + f(1)), 0, 2))
    F = f(1) - f(np.clip(f(K) * (E - f(1)), -1, 1))
    R = f(np.clip((G[5] * D + f(1)) * f(0.5) * ((G[6] if r1f < h else G[7]) * D + f(1)) * accent, 0, 1))
    X = F * L * f(0.5)
    if mode == 6 or (mode == 5 and J == 3):
        if r1f < q:
            y = rnd(r1f / q * X * R + S)
        elif r1f < 2 * q:
            y = rnd(X * R + (r1f - q) / q * (f(1) - R) * X + S)
        elif r1f < 3 * q:
            y = rnd((r1f - 2 * q) / q * (L - X) * R + X + S)
        else:
            y = rnd((L - X) * R + X + (r1f - 3 * q) / q * (L - X) * (f(1) - R) + S)
    elif r1f < h:
        y = rnd(r1f / h * X + S)
    else:
        y = rnd((r1f - h) / h * (L - X) + X + S)
    if y >= 4 * Q:
        y = 4 * Q - 1
    return y + bar * 4 * Q - off - 30720 * w


G = [f(0)] * 21
G[0], G[2], G[4], G[6], G[9] = f(0.25), f(-0.3), f(0.1), f(0.2), f(-0.15)
if len(sys.argv) == 8:
    # "mode c b a offs from to": the mapped tick of every tick of the range, one a line.
    mode, c, b, a, offs, lo, hi = sys.argv[1:]
    for t in range(int(lo), int(hi) + 1):
        print(t, groove(t, 120, int(mode), G, f(float(c)), f(float(b)), f(float(a)), int(offs)))
    sys.exit(0)
for mode, c, b, a, offs in [(1, 0.0, 0.0, 0.3, 0), (3, 0.05, -0.1, 0.2, 2), (6, 0.0, 0.1, -0.4, 1), (5, 0.1, 0.0, 0.5, 0)]:
    for t in [0, 17, 60, 95, 131, 250, 479, 480, 777, -45, -1000]:
        print(mode, c, b, a, offs, t, groove(t, 120, mode, G, f(c), f(b), f(a), offs))
