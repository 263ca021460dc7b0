#!/usr/bin/env python3
"""One held note and how long its release takes, for checking a SoundFont release by its rule.

release_times.py note OUT.mid PROGRAM KEY SECONDS   the program, then the key at velocity 127 held
                                                    for SECONDS, then 3 s for the release
release_times.py measure FILE RATE OFF_SECONDS      FILE: a .wav (first channel) or raw little-endian
                                                    float32 at RATE; prints the milliseconds from the
                                                    note off until the level stays 20 and then 40 dB
                                                    below the level of the 100 ms before the note off
"""
import sys
import warnings

import mido
import numpy as np
from scipy.io import wavfile

FRAME_S = 0.010
TICKS = 480
TEMPO = 500000  # a beat is 500 ms


def note(path, program, key, seconds):
    beats = float(seconds) * 2
    track = mido.MidiTrack()
    track.append(mido.MetaMessage("set_tempo", tempo=TEMPO, time=0))
    track.append(mido.Message("program_change", program=int(program), time=0))
    track.append(mido.Message("note_on", note=int(key), velocity=127, time=0))
    track.append(mido.Message("note_off", note=int(key), velocity=0, time=int(round(beats * TICKS))))
    track.append(mido.MetaMessage("end_of_track", time=6 * TICKS))
    song = mido.MidiFile(ticks_per_beat=TICKS)
    song.tracks.append(track)
    song.save(path)


def load(path, rate):
    if not path.endswith(".wav"):
        return np.fromfile(path, dtype="<f4").astype(np.float64)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", wavfile.WavFileWarning)
        file_rate, x = wavfile.read(path)
    if file_rate != rate:
        sys.exit("%s is at %d Hz, not %d" % (path, file_rate, rate))
    if x.ndim > 1:
        x = x[:, 0]
    return x.astype(np.float64) / (32768.0 if x.dtype == np.int16 else 1.0)


def measure(path, rate, off_seconds):
    rate = int(rate)
    x = load(path, rate)
    off, n = int(float(off_seconds) * rate), int(FRAME_S * rate)
    held = np.sqrt(np.mean(x[off - int(0.1 * rate) : off] ** 2))
    tail = x[off:]
    frames = len(tail) // n
    env = np.sqrt(np.mean(tail[: frames * n].reshape(frames, n) ** 2, axis=1))
    times = []
    for db in (20, 40):
        above = np.flatnonzero(env >= held * 10 ** (-db / 20.0))
        times.append("%.0f" % ((above[-1] + 1 if len(above) else 0) * FRAME_S * 1000.0))
    print(" ".join(times))


if __name__ == "__main__":
    {"note": note, "measure": measure}[sys.argv[1]](*sys.argv[2:])
