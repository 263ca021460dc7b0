#!/usr/bin/env python3
"""A dense General MIDI song that never rests, and where a recording of it has holes or steps.

live_song.py write OUT.mid     four parts on four channels for SECONDS: an organ chord and a
                               string chord held a beat each and struck again on every beat, a bass
                               on every half beat and a piano on every sixteenth
live_song.py check IN.wav FROM TO [cut:A:B ...]
                               looks at frames FROM..TO of a 16-bit recording: prints one line
                               per run of digital silence of 3 ms or more, and one per sample step
                               larger than twice any within the first second, outside the cut
                               ranges (where the song asks for a cut), all in frames; the last
                               line is "ok" when there are none
"""
import struct
import sys

import mido
import numpy as np

TICKS = 480
TEMPO = 500000  # 120 per minute
SECONDS = 90


def write(path):
    song = mido.MidiFile(ticks_per_beat=TICKS)
    conductor = mido.MidiTrack()
    conductor.append(mido.MetaMessage("set_tempo", tempo=TEMPO, time=0))
    song.tracks.append(conductor)
    beats = SECONDS * 2
    # name, channel, program, keys, notes a beat
    parts = [
        ("Organ", 0, 19, [60, 64, 67], 1),
        ("Strings", 1, 48, [55, 62], 1),
        ("Bass", 2, 33, [36], 2),
        ("Piano", 3, 0, [72, 76], 4),
    ]
    for name, channel, program, keys, per_beat in parts:
        track = mido.MidiTrack()
        track.append(mido.MetaMessage("track_name", name=name, time=0))
        track.append(mido.Message("program_change", channel=channel, program=program, time=0))
        step = TICKS // per_beat
        for n in range(beats * per_beat):
            for i, key in enumerate(keys):
                track.append(mido.Message("note_on", channel=channel, note=key, velocity=100, time=0))
            for i, key in enumerate(keys):
                track.append(mido.Message("note_off", channel=channel, note=key, velocity=0,
                                          time=step if i == 0 else 0))
        song.tracks.append(track)
    song.save(path)


def read_wav(path):
    """A WAV as the ALSA file plug-in leaves it: sizes in the header may be unfinished."""
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise SystemExit("not a WAV file")
    pos, rate, channels, bits = 12, 0, 0, 0
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        if tag == b"fmt ":
            _, channels, rate, _, _, bits = struct.unpack("<HHIIHH", data[pos + 8:pos + 24])
        if tag == b"data":
            body = data[pos + 8:]
            break
        pos += 8 + size
    else:
        raise SystemExit("no data chunk")
    if bits != 16 or channels < 1:
        raise SystemExit("not 16-bit PCM: %d bits, %d channels" % (bits, channels))
    frames = len(body) // (2 * channels)
    samples = np.frombuffer(body[:frames * 2 * channels], dtype="<i2").astype(np.int32)
    return rate, samples.reshape(frames, channels)


def check(path, start, end, ranges):
    rate, x = read_wav(path)
    a, b = int(start), min(int(end), len(x))
    if b - a < rate:
        print("the recording holds only %.2f s from %.2f s" % (max(0, b - a) / rate, start / rate))
        return
    cut = np.zeros(len(x), dtype=bool)
    for lo, hi in ranges:
        cut[max(0, lo):max(0, hi)] = True
    problems = []
    # Digital silence on every channel.
    silent = np.all(np.abs(x[a:b]) <= 1, axis=1)
    edges = np.flatnonzero(np.diff(np.concatenate(([0], silent.astype(np.int8), [0]))))
    for lo, hi in zip(edges[::2], edges[1::2]):
        if hi - lo < 0.003 * rate:
            continue
        at = a + lo
        if cut[at:a + hi].all():
            continue
        problems.append("a hole of %.1f ms at %.3f s" % ((hi - lo) * 1000.0 / rate, at / rate))
    # Steps larger than the song makes in its first second.
    d = np.max(np.abs(np.diff(x[a:b], axis=0)), axis=1)
    first = d[:rate]
    limit = max(2 * int(first.max()), 2000)
    for i in np.flatnonzero(d > limit):
        at = a + i + 1
        if cut[at]:
            continue
        problems.append("a step of %d at %.4f s (the song's largest in its first second: %d)" %
                        (int(d[i]), at / rate, int(first.max())))
    for p in problems[:20]:
        print(p)
    print("ok" if not problems else "%d problem(s)" % len(problems))


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(sys.argv[2])
    else:
        ranges = [(int(r.split(":")[1]), int(r.split(":")[2])) for r in sys.argv[5:] if r.startswith("cut:")]
        check(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), ranges)
