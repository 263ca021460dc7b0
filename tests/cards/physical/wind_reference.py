#!/usr/bin/python3
"""The clarinet's per-sample step written out again from its description, in float32.

clarinet TABLE RENDER RATE HZ AMPLITUDE N=V ...: TABLE holds the vibrato's 256-point sine and
RENDER the model's output, both raw float32. The controls N=V reach a fresh model at RATE in
that order before a note on at HZ; the noise must be type 3 (its own congruential generator).
Prints the largest difference and exits 1 when it exceeds 1e-4.
"""
import sys

import numpy as np

f32 = np.float32
CONTROL_SCALE = f32(1.0) / f32(127.0)


def floor_f(x):
    # The program's integer part: x - 0.5 rounded, halves to even.
    return int(np.rint(float(x) - 0.5))


class DelayL:
    def __init__(self, maximum, delay):
        self.n = maximum + 1
        self.s = np.zeros(self.n + 100, dtype=np.float32)
        self.write = 0
        self.out = f32(0)
        self.set(delay)

    def set(self, d):
        if d > f32(self.n - 1):
            p = self.write + 1.0
        elif d >= 0:
            p = self.write - float(d)
        else:
            p = float(self.write)
        while p < 0:
            p += self.n
        self.read = int(p)
        self.alpha = f32(p - self.read)
        if self.read >= self.n:
            self.read -= self.n

    def tick(self, x):
        self.write = 0 if self.write + 1 >= self.n else self.write + 1
        self.s[self.write] = x
        self.read = 0 if self.read + 1 >= self.n else self.read + 1
        nxt = 0 if self.read + 1 >= self.n else self.read + 1
        a = self.s[self.read]
        self.out = f32(a + self.alpha * f32(self.s[nxt] - a))
        return self.out


class Envelope:
    def __init__(self):
        self.value = f32(0)
        self.target = f32(0)
        self.rate = f32(0.001)
        self.state = 0

    def set_target(self, t):
        self.target = f32(t)
        if self.value != self.target:
            self.state = 1

    def set_value(self, v):
        self.state = 0
        self.target = self.value = f32(v)

    def tick(self):
        if self.state > 0:
            if self.target > self.value:
                self.value = f32(self.value + self.rate)
                if self.value >= self.target:
                    self.value, self.state = self.target, 0
            else:
                self.value = f32(self.value - self.rate)
                if self.value <= self.target:
                    self.value, self.state = self.target, 0
        return self.value


class Vibrato:
    def __init__(self, table, rate):
        self.table = table
        self.scale = f32(256.0) * f32(1.0 / rate)
        self.phase = f32(0.001)
        self.set(f32(5.735))

    def set(self, hz):
        hz = min(max(f32(hz), f32(1e-7)), f32(600000.0))
        self.inc = min(f32(hz * self.scale), f32(255))

    def tick(self):
        x, l = self.phase, f32(256.0)
        if not (0 <= x < l):
            x = f32(x - f32(floor_f(x / l)) * l)
        i = floor_f(x)
        j = 0 if i + 1 == 256 else i + 1
        a = self.table[i]
        y = f32(a + f32(self.table[j] - a) * f32(x - f32(i)))
        self.phase = f32(x + self.inc)
        return y


def clarinet(table, rate, hz, amplitude, controls, count):
    length = int(np.rint(rate / 8.0 + 1.0))
    bore = DelayL(length, f32(length) * f32(0.5))
    env = Envelope()
    vib = Vibrato(table, rate)
    reed_offset, reed_slope = f32(0.7), f32(-0.3)
    noise_gain, vibrato_gain, reflection = f32(0.2), f32(0.1), f32(0.0)
    noise_type, seed = 0, 1
    for number, v in controls:
        n = f32(v) * CONTROL_SCALE
        if number == 1:
            vibrato_gain = f32(0.5) * n
        elif number == 2:
            reed_slope = f32(f32(0.26) * n - f32(0.44))
        elif number == 4:
            noise_gain = f32(0.4) * n
        elif number == 8:
            reflection = f32(f32(-0.9) - f32(0.099) * n)
        elif number == 11:
            vib.set(v)
        elif number == 128:
            env.set_value(n)
        elif number == 1090:
            noise_type = int(np.rint(v))
    if noise_type != 3:
        sys.exit("the transcription draws noise of type 3 only")

    # Note on: the bore is empty and the reflection filter has seen one 0.
    f = hz if hz > 0 else 10.0
    d = rate / f * 0.5 - 1.5
    bore.set(f32(min(d, length)) if d > 0 else f32(0.3))
    env.rate = f32(abs(f32(0.005) * f32(amplitude)))
    env.set_target(f32(0.55) + f32(0.3) * f32(amplitude))
    gain = f32(amplitude) + f32(0.001)
    filter_in = f32(0.0)

    out = np.zeros(count, dtype=np.float32)
    for k in range(count):
        e = env.tick()
        seed = (seed * 1234567 + 890123) % 2**32
        w = f32(seed / 4294967295.0 * 0.9999999 * 2.0 - 1.0)
        s = vib.tick()
        x = bore.out
        filtered = f32(0.5 * float(filter_in) + 0.5 * float(x))
        filter_in = x
        p = f32(e + f32(e * noise_gain) * w)
        p = f32(p + f32(p * vibrato_gain) * s)
        diff = f32(reflection * filtered - p)
        r = max(min(f32(reed_offset + f32(reed_slope * diff)), f32(1.0)), f32(-1.0))
        out[k] = f32(bore.tick(f32(p + f32(diff * r))) * gain)
    return out


def main():
    if len(sys.argv) < 7 or sys.argv[1] != "clarinet":
        sys.exit(__doc__)
    table = np.fromfile(sys.argv[2], dtype=np.float32)
    render = np.fromfile(sys.argv[3], dtype=np.float32)
    rate, hz, amplitude = int(sys.argv[4]), float(sys.argv[5]), float(sys.argv[6])
    controls = [(int(a), float(b)) for a, b in (c.split("=") for c in sys.argv[7:])]
    ours = clarinet(table, rate, hz, amplitude, controls, len(render))
    worst = float(np.max(np.abs(ours.astype(np.float64) - render)))
    print("largest difference %.3g over %d samples, peak %.4f" % (worst, len(render), float(np.max(np.abs(ours)))))
    sys.exit(0 if worst <= 1e-4 else 1)


main()
