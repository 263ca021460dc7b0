# The pitch scaler's frames in double precision, from its description: Hann frames of 64 with a
# hop of 16, each bin's frequency from its phase advance, bins moved by the factor (an empty
# one takes its lower neighbour), phases summed, the bins up to N/2 transformed back and added
# up. Compares a channel of ours (float32 files: input, output) with it after the first 2048
# samples and prints the error and the strongest tone's pitch and level in both. Exits 0 when
# the error is below the limit (dB) and, with "tone", the pitch is within 1 cent and the level
# within 0.1 dB. Arguments: input output rate factor limit [tone].
import sys, numpy as np
x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
got = np.fromfile(sys.argv[2], dtype=np.float32).astype(np.float64)
x = x[:len(got)]
rate, pitch, limit = float(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5])
N, H, OS = 64, 16, 4
half = N // 2
k = np.arange(half + 1)
bs = rate / N
ea = 2 * np.pi * H / N
win = 0.5 - 0.5 * np.cos(2 * np.pi * np.arange(N) / N)
pad = np.concatenate([np.zeros(N - H), x])
T = len(x) // H
frames = np.stack([pad[t * H:t * H + N] for t in range(T)])
X = np.fft.rfft(frames * win, axis=1)
X[:, 0] = X[:, 0].real
X[:, half] = X[:, half].real
mag = 2 * np.abs(X)
ph = np.arctan2(X.imag, X.real)
d = np.diff(ph, axis=0, prepend=np.zeros((1, half + 1))) - k * ea
q = np.round(d / np.pi)
q = np.where(q >= 0, q + np.mod(q, 2), q - np.mod(-q, 2))
d = OS * (d - np.pi * q) / (2 * np.pi)
af = k * bs + d * bs
src = np.round(k * np.float32(1 / np.float32(pitch))).astype(int)
sm = np.zeros_like(mag)
sf = np.zeros_like(mag)
for b in range(half + 1):
    s = src[b]
    if s <= half:
        take = mag[:, s] > sm[:, b]
        sm[:, b] = np.where(take, mag[:, s], sm[:, b])
        sf[:, b] = np.where(take, af[:, s] * pitch, sf[:, b])
    if b > 0:
        empty = sf[:, b] == 0
        sf[:, b] = np.where(empty, sf[:, b - 1], sf[:, b])
        sm[:, b] = np.where(empty, sm[:, b - 1], sm[:, b])
ds = 2 * np.pi * ((sf - k * bs) / bs) / OS + k * ea
S = sm * np.exp(1j * np.cumsum(ds, axis=0))
G = S / 2
G[:, 0] = S[:, 0].real
G[:, half] = S[:, half].real
y = N * np.fft.irfft(G, N, axis=1) * 2 * win / (half * OS * 1.5)
ola = np.zeros(T * H + N)
for t in range(T):
    ola[t * H:t * H + N] += y[t]
want = np.zeros(len(x))
want[H:] = ola[:len(x) - H]
a, b = got[2048:], want[2048:]
err = 10 * np.log10(np.sum((a - b) ** 2) / np.sum(b ** 2))
def tone(v):
    spec = np.abs(np.fft.rfft(v * np.hanning(len(v)), 16 * len(v)))
    i = int(np.argmax(spec[1:])) + 1
    l, c, r = np.log(spec[i - 1:i + 2])
    return (i + 0.5 * (l - r) / (l - 2 * c + r)) * rate / (16 * len(v)), np.sqrt(np.mean(v ** 2))
fa, la = tone(a)
fb, lb = tone(b)
cents = 1200 * np.log2(fa / fb)
db = 20 * np.log10(la / lb)
print('error %.1f dB, tone %.3f Hz against %.3f (%.4f cents), level %.4f dB' % (err, fa, fb, cents, db))
tone_kept = abs(cents) < 1 and abs(db) < 0.1
sys.exit(0 if err < limit and (tone_kept or sys.argv[6:] != ['tone']) else 1)
