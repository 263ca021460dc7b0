"""Prints the level of each asked frequency in the left channel of a 16-bit WAV, one second
after the skipped start: tone_levels.py file.wav skip_seconds freq..."""
import sys
import wave

import numpy as np

path, skip, freqs = sys.argv[1], float(sys.argv[2]), [float(f) for f in sys.argv[3:]]
with wave.open(path, "rb") as w:
    rate = w.getframerate()
    data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").reshape(-1, w.getnchannels())
left = data[int(skip * rate):int(skip * rate) + rate, 0].astype(float) / 32768.0
spectrum = np.abs(np.fft.rfft(left * np.hanning(len(left)))) * 4.0 / len(left)
bins = np.fft.rfftfreq(len(left), 1.0 / rate)
print(" ".join("%.4f" % spectrum[np.argmin(np.abs(bins - f))] for f in freqs))
