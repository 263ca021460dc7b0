"""Plays the plucked string's note in single precision with numpy, from the uniform values U
the model drew, and compares its first samples with the model's.

Input file: line 1 "rate hz amplitude tolerance", line 2 the U values, line 3 the model's output.
Prints the largest difference; exits 1 when it exceeds the tolerance."""
import sys

import numpy as np

f32 = np.float32


class AllPassLine:
    """Delay line read through a first-order all-pass (write, then read, both indexes advance)."""

    def __init__(self, maximum, delay):
        self.size = maximum + 1
        self.buf = np.zeros(self.size + 100, dtype=np.float32)
        self.inp = 0
        self.out_point = 0
        self.coeff = f32(0)
        self.ap_input = f32(0)
        self.out = f32(0)
        self.set_delay(delay)

    def clear(self):
        self.buf[:] = 0
        self.ap_input = f32(0)
        self.out = f32(0)

    def set_delay(self, d):
        d = float(f32(d))
        if d > self.size - 1:
            p = self.inp + 1.0
        elif d >= 0.5:
            p = self.inp - d + 1.0
        else:
            p = self.inp + 0.499
        while p < 0:
            p += self.size
        self.out_point = int(p)
        alpha = self.out_point + 1.0 - p
        if alpha < 0.5:
            self.out_point += 1
            alpha += 1.0
        while self.out_point >= self.size:
            self.out_point -= self.size
        self.coeff = f32((1.0 - alpha) / (1.0 + alpha))

    def tick(self, x):
        self.buf[self.inp] = x
        self.inp = (self.inp + 1) % self.size
        a = self.buf[self.out_point]
        self.out_point = (self.out_point + 1) % self.size
        self.out = -self.coeff * self.out + self.ap_input + self.coeff * a
        self.ap_input = a
        return self.out


def play(rate, hz, amplitude, us, count):
    length = round(rate / 10.0 + 1.0)
    line = AllPassLine(length, length // 2)
    gain_base, gain_per_hz = float(f32(0.995)), 0.000005
    feedback = float(f32(0.6))

    # Note on: clear, set the frequency, pluck.
    line.clear()
    loop_in = f32(0)
    pick_out = f32(0)
    f = 10.0 if hz <= 0 else float(f32(hz))
    d = rate / f - 0.5
    line.set_delay(0.3 if d <= 0 else min(d, float(length)))
    loop_gain = f32(gain_base + f * gain_per_hz)
    if loop_gain >= 1:
        loop_gain = f32(0.999)

    a = min(max(float(f32(amplitude)), 0.0), 1.0)
    pole = f32(0.999 - 0.15 * a)
    b0 = f32(1) - pole
    a1 = -pole
    pick_gain = f32(0.5 * a)
    for i in range(length):
        x = pick_gain * f32(2.0 * float(us[i]) - 1.0)
        pick_out = f32(float(b0) * float(x) - float(a1) * float(pick_out))
        line.tick(f32(feedback * float(line.out) + float(pick_out)))

    y = np.zeros(count, dtype=np.float32)
    half = f32(0.5)
    for n in range(count):
        x = line.out * loop_gain
        loop_out = f32(float(half) * float(loop_in) + float(half) * float(x))
        loop_in = x
        y[n] = f32(3) * line.tick(loop_out)
    return y


def main():
    with open(sys.argv[1]) as f:
        head = f.readline().split()
        us = np.array(f.readline().split(), dtype=np.float32)
        ours = np.array(f.readline().split(), dtype=np.float32)
    rate, hz, amplitude, tolerance = int(head[0]), float(head[1]), float(head[2]), float(head[3])
    ref = play(rate, hz, amplitude, us, len(ours))
    worst = float(np.max(np.abs(ref.astype(np.float64) - ours.astype(np.float64))))
    print(f"rate {rate} hz {hz}: largest difference {worst:.3g}")
    sys.exit(0 if worst <= tolerance else 1)


if __name__ == "__main__":
    main()
