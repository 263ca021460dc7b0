"""The Convolution card's algorithm in numpy: each output sample is the input times the sum of
the previous `taps` samples of the second input, times the gain, per channel.

Usage: running_sum_timing.py TAPS DIR GAIN. Reads DIR/x.f32 and DIR/h.f32 (interleaved stereo
float32), writes DIR/y.f32 and prints TAPS and the best of five nanoseconds per stereo frame.
Only the computation is timed, not the files."""
import sys
import timeit

import numpy as np

taps = int(sys.argv[1])
folder = sys.argv[2]
gain = np.float32(sys.argv[3])
x = np.fromfile(folder + "/x.f32", dtype=np.float32).reshape(-1, 2)
h = np.fromfile(folder + "/h.f32", dtype=np.float32).reshape(-1, 2)


def run():
    c = np.zeros((len(h) + 1, 2))
    np.cumsum(h, axis=0, dtype=np.float64, out=c[1:])
    n = np.arange(len(h))
    s = c[n] - c[np.maximum(n - taps, 0)]
    return x * s.astype(np.float32) * gain


best = min(timeit.repeat(run, number=1, repeat=5))
run().astype(np.float32).tofile(folder + "/y.f32")
print(taps, best / len(x) * 1e9)
