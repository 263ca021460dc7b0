#!/usr/bin/env python3
"""A small General MIDI song, one named track a channel, and what a render of it holds.

gm_song.py write OUT.mid   piano (channel 1), bass (channel 2) and a snare (channel 10), one
                           after another, each in a track named after it
gm_song.py measure IN.wav  prints one line a part: its name, the RMS of the part's time in the
                           render and the strongest frequency there
"""
import sys

import mido
import numpy as np
from scipy import fft, signal
from scipy.io import wavfile

TICKS = 480
TEMPO = 500000  # 120 per minute: a beat is 500 ms

# name, channel, program (None for drums), key, start beat, length in beats
PARTS = [
    ("Piano", 0, 0, 69, 0.0, 1.6),
    ("Bass", 1, 33, 45, 2.0, 1.6),
    ("Drums", 9, None, 38, 4.0, 0.4),
]
END_BEAT = 6.0


def write(path):
    song = mido.MidiFile(ticks_per_beat=TICKS)
    conductor = mido.MidiTrack()
    conductor.append(mido.MetaMessage("set_tempo", tempo=TEMPO, time=0))
    conductor.append(mido.MetaMessage("end_of_track", time=int(END_BEAT * TICKS)))
    song.tracks.append(conductor)
    for name, channel, program, key, start, length in PARTS:
        track = mido.MidiTrack()
        track.append(mido.MetaMessage("track_name", name=name, time=0))
        if program is not None:
            track.append(mido.Message("program_change", channel=channel, program=program, time=0))
        on = int(start * TICKS)
        track.append(mido.Message("note_on", channel=channel, note=key, velocity=110, time=on))
        track.append(mido.Message("note_off", channel=channel, note=key, velocity=0, time=int(length * TICKS)))
        track.append(mido.MetaMessage("end_of_track", time=int(END_BEAT * TICKS) - on - int(length * TICKS)))
        song.tracks.append(track)
    song.save(path)


def measure(path):
    rate, data = wavfile.read(path)
    data = data.astype(np.float64)
    if data.ndim > 1:
        data = data.mean(axis=1)
    if np.issubdtype(data.dtype, np.floating) and np.abs(data).max() > 2:
        data /= 32768.0
    seconds = TEMPO / 1e6
    for name, _, _, _, start, length in PARTS:
        a = int((start + 0.1) * seconds * rate)
        b = int((start + length) * seconds * rate)
        part = data[a:b]
        rms = float(np.sqrt(np.mean(part * part))) if len(part) else 0.0
        spectrum = np.abs(fft.rfft(part * signal.windows.hann(len(part)))) if len(part) > 8 else [0, 0]
        k = int(np.argmax(spectrum[1:])) + 1
        print(name, rms, k * rate / max(len(part), 1))


if __name__ == "__main__":
    {"write": write, "measure": measure}[sys.argv[1]](sys.argv[2])
