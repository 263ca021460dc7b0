"""Rhodey, one note, written out in numpy single precision from the model's description: four
table operators with increment offsets, four ADSR envelopes, a two-zero feedback filter and a
sine tremolo. Prints one output sample per line.

Arguments: table file (two lines: the sine table, then the half-wave table), sample rate,
frequency, amplitude, sample count."""
import sys

import numpy as np

f32 = np.float32


def floor_i(x):
    # Rounds x - 0.5 to the nearest integer, halves to even, as the oscillators do.
    return int(np.rint(np.float64(x) - 0.5))


class Osc:
    def __init__(self, table, rate):
        self.t = table
        self.n = len(table)
        self.l = f32(self.n)
        self.scale = f32(self.n) * f32(1.0 / rate)
        self.freq = f32(-1)
        self.inc = f32(0)
        self.off = f32(0)
        self.phase = f32(0.001)
        self.out = f32(0)

    def set_frequency(self, hz):
        hz = f32(hz)
        if hz == self.freq:
            return
        self.freq = f32(min(max(hz, f32(1e-7)), f32(600000)))
        self.inc = f32(self.freq * self.scale)
        if self.inc >= self.l:
            self.inc = f32(self.n - 1)

    def set_offset(self, x):
        self.off = f32(self.l * f32(x))

    def wrap(self, x):
        l = self.l
        if f32(0) <= x < l:
            return x
        if x >= 0:
            r = f32(x - f32(floor_i(f32(x / l))) * l)
        else:
            a = f32(-x)
            r = f32(l - f32(a - f32(floor_i(f32(a / l))) * l))
        if r >= l:
            r = f32(r - l)
        if r < 0:
            r = f32(r + l)
        return r

    def tick(self):
        self.phase = self.wrap(self.phase)
        i = floor_i(self.phase)
        j = 0 if i + 1 == self.n else i + 1
        a = self.t[i]
        self.out = f32(a + f32(f32(self.t[j] - a) * f32(self.phase - f32(i))))
        self.phase = f32(self.phase + f32(self.inc + self.off))
        return self.out


class ADSR:
    def __init__(self, rate):
        self.rate_hz = rate
        self.value, self.target, self.rate, self.state = f32(0), f32(0), f32(0.001), 1
        self.attack, self.decay, self.sustain, self.release = f32(0.001), f32(0.001), f32(0.5), f32(0.01)

    def step_for(self, seconds):
        return f32(1.0 / (abs(np.float64(f32(seconds))) * self.rate_hz))

    def set_all_times(self, a, d, s, r):
        self.attack, self.decay = self.step_for(a), self.step_for(d)
        self.sustain, self.release = f32(max(s, 0)), self.step_for(r)

    def key_on(self):
        self.target, self.rate, self.state = f32(1), self.attack, 1

    def process(self):
        if self.state == 1:
            self.value = f32(self.value + self.rate)
            if self.value >= self.target:
                self.value, self.rate, self.target, self.state = self.target, self.decay, self.sustain, 2
        elif self.state == 2:
            self.value = f32(self.value - self.decay)
            if self.value <= self.sustain:
                self.value, self.rate, self.state = self.sustain, f32(0), 3
        elif self.state == 4:
            self.value = f32(self.value - self.release)
            if self.value <= 0:
                self.value, self.state = f32(0), 5
        return self.value


def main():
    path, rate, freq, amp, count = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4]), int(
        sys.argv[5])
    with open(path) as f:
        sine = np.array(f.readline().split(), dtype=f32)
        half = np.array(f.readline().split(), dtype=f32)

    g = [f32(0)] * 100
    g[99] = f32(1)
    for i in range(98, -1, -1):
        g[i] = f32(np.float64(g[i + 1]) * np.float64(f32(0.933033)))

    ops = [Osc(sine, rate), Osc(sine, rate), Osc(sine, rate), Osc(half, rate)]
    vib = Osc(sine, rate)
    vib.set_frequency(6)
    env = [ADSR(rate) for _ in range(4)]
    for e, d in zip(env, (1.5, 1.5, 1.0, 0.25)):
        e.set_all_times(0.001, d, 0, 0.04)
    ratios = [f32(1), f32(0.5), f32(1), f32(15)]
    gains = [f32(np.float64(f32(amp)) * np.float64(g[k])) for k in (99, 90, 99, 67)]
    base = f32(f32(freq) * f32(2))
    for o, r in zip(ops, ratios):
        o.set_frequency(f32(base * r))
    for e in env:
        e.key_on()
    fb_gain, in1, in2, fb_out = f32(1), f32(0), f32(0), f32(0)
    c1, c2, depth = 1.0, 1.0, 0.0

    def op(i):
        o = ops[i].tick()
        e = env[i].process()
        return f32(np.float64(gains[i]) * np.float64(e) * np.float64(o))

    out = []
    for _ in range(count):
        ops[0].set_offset(f32(np.float64(op(1)) * c1))
        ops[3].set_offset(fb_out)
        t = op(3)
        x = f32(fb_gain * t)
        fb_out = f32(-np.float64(in2) + np.float64(x))
        in2, in1 = in1, x
        ops[2].set_offset(t)
        y0, y2 = op(0), op(2)
        mix = c2 * 0.5
        y = (1.0 - mix) * np.float64(y0) + mix * np.float64(y2)
        v = vib.tick()
        out.append(f32((1.0 + np.float64(v) * depth) * y * 0.5))
    sys.stdout.write("\n".join("%.9g" % v for v in out) + "\n")


main()
