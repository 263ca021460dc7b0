"""Reads a recorded take and prints what the tests compare: rate, channels, sample type, frame
count, the first frame and the strongest frequency of the first channel."""

import sys

import numpy as np
from scipy.io import wavfile


def main():
    rate, data = wavfile.read(sys.argv[1])
    if data.ndim == 1:
        data = data[:, None]
    first = data[:, 0].astype(np.float64)
    spectrum = np.abs(np.fft.rfft(first * np.hanning(len(first))))
    peak = np.fft.rfftfreq(len(first), 1.0 / rate)[int(np.argmax(spectrum))]
    head = ",".join(repr(v.item()) for v in data[0])
    print(f"rate={rate} channels={data.shape[1]} type={data.dtype} frames={data.shape[0]} "
          f"first={head} peak={peak:.1f}")


if __name__ == "__main__":
    main()
