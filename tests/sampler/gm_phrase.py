#!/usr/bin/env python3
"""A short General MIDI phrase for comparing the sampler card with fluidsynth.

gm_phrase.py write OUT.mid    piano, a string patch, a bass note and two drum hits, one after another
gm_phrase.py held OUT.mid     the same notes in the same order, each held as long as it and its
                              release last in the phrase, with quiet between them: a note's release
                              measured against its held twin is its envelope's alone
gm_phrase.py chord OUT.mid VOICES SECONDS
                              VOICES string notes held together for SECONDS, for timing renders
gm_phrase.py dense OUT.mid SECONDS
                              a busy General MIDI song of SECONDS: fifteen parts playing chords,
                              lines and a bass on every beat, and a drum part, one track each
gm_phrase.py events IN.mid    prints the file's events as read back by mido, one a line:
                              milliseconds kind channel number value (kind: on, off, program)
"""
import sys

import mido

TICKS = 480
TEMPO = 500000  # 120 per minute: a beat is 500 ms

# (channel, program or None, key, start beat, length in beats)
NOTES = [
    (0, 0, 60, 0.0, 1.0),     # piano
    (1, 48, 57, 4.0, 1.2),    # strings
    (2, 33, 40, 10.0, 1.0),   # fingered bass
    (9, None, 36, 14.0, 0.2),  # kick
    (9, None, 38, 15.0, 0.2),  # snare
]
END_BEAT = 17.0
HELD_GAP = 10.0  # beats of quiet after each held note, for its release to end before the next


def write(path, notes=NOTES, end_beat=END_BEAT):
    events = []
    for channel, program, key, start, length in notes:
        if program is not None:
            events.append((start, 0, mido.Message("program_change", channel=channel, program=program)))
        events.append((start, 1, mido.Message("note_on", channel=channel, note=key, velocity=100)))
        events.append((start + length, 2, mido.Message("note_off", channel=channel, note=key, velocity=0)))
    save(path, events, end_beat)


def save(path, events, end_beat):
    """Writes (beat, order, message) events as one track, sorted by beat and then order."""
    events.sort(key=lambda e: (e[0], e[1]))
    track = mido.MidiTrack()
    track.append(mido.MetaMessage("set_tempo", tempo=TEMPO, time=0))
    now = 0
    for beat, _, message in events:
        tick = int(round(beat * TICKS))
        track.append(message.copy(time=tick - now))
        now = tick
    track.append(mido.MetaMessage("end_of_track", time=int(end_beat * TICKS) - now))
    song = mido.MidiFile(ticks_per_beat=TICKS)
    song.tracks.append(track)
    song.save(path)


def held(path):
    starts = [n[3] for n in NOTES[1:]] + [END_BEAT]
    notes, beat = [], 0.0
    for (channel, program, key, start, _), next_start in zip(NOTES, starts):
        notes.append((channel, program, key, beat, next_start - start))
        beat += next_start - start + HELD_GAP
    write(path, notes, beat)


def events(path):
    ms = 0.0
    for message in mido.MidiFile(path):
        ms += message.time * 1000.0
        if message.type == "program_change":
            print("%d program %d %d 0" % (round(ms), message.channel, message.program))
        elif message.type == "note_on" and message.velocity > 0:
            print("%d on %d %d %d" % (round(ms), message.channel, message.note, message.velocity))
        elif message.type in ("note_on", "note_off"):
            print("%d off %d %d 0" % (round(ms), message.channel, message.note))
    print("%d end 0 0 0" % round(ms))


def chord(path, voices, seconds):
    """Strings, which sustain while held."""
    track = mido.MidiTrack()
    track.append(mido.MetaMessage("set_tempo", tempo=TEMPO, time=0))
    for channel in range(16):
        track.append(mido.Message("program_change", channel=channel, program=48, time=0))
    for k in range(int(voices)):
        # Beyond 128 notes a chord repeats keys on further channels.
        track.append(mido.Message("note_on", channel=k // 128 % 16, note=k % 128, velocity=100, time=0))
    ticks = int(float(seconds) * 2 * TICKS)
    for k in range(int(voices)):
        track.append(mido.Message("note_off", channel=k // 128 % 16, note=k % 128, velocity=0,
                                  time=ticks if k == 0 else 0))
    track.append(mido.MetaMessage("end_of_track", time=0))
    song = mido.MidiFile(ticks_per_beat=TICKS)
    song.tracks.append(track)
    song.save(path)


# (program, lowest key, notes at once) of the melodic parts on channels 0-8 and 10-15.
DENSE_PARTS = [(0, 48, 3), (4, 55, 3), (24, 52, 2), (33, 28, 1), (48, 48, 4), (52, 60, 3), (56, 67, 1),
               (61, 55, 2), (65, 62, 1), (73, 72, 1), (80, 64, 1), (88, 48, 3), (11, 72, 2), (19, 43, 3),
               (40, 67, 2)]
DENSE_CHORD = [0, 4, 7, 12]


def dense(path, seconds):
    beats = int(float(seconds) * 2)  # 120 per minute
    song = mido.MidiFile(type=1, ticks_per_beat=TICKS)
    conductor = mido.MidiTrack()
    conductor.append(mido.MetaMessage("set_tempo", tempo=TEMPO, time=0))
    conductor.append(mido.MetaMessage("end_of_track", time=beats * TICKS))
    song.tracks.append(conductor)
    channels = [c for c in range(16) if c != 9]
    for (program, low, voices), channel in zip(DENSE_PARTS, channels):
        events = [(0, 0, mido.Message("program_change", channel=channel, program=program))]
        for beat in range(beats):
            # The parts move through four chords, each a step of its own through the bar.
            root = low + [0, 5, 7, 3][beat // 4 % 4] + (beat + channel) % 2 * 2
            for v in range(voices):
                key = root + DENSE_CHORD[v]
                events.append((beat * TICKS, 2, mido.Message("note_on", channel=channel, note=key, velocity=90)))
                events.append((beat * TICKS + TICKS * 9 // 10, 1,
                               mido.Message("note_off", channel=channel, note=key, velocity=0)))
        song.tracks.append(_track("Part %d" % (channel + 1), events, beats))
    drums = []
    for eighth in range(beats * 2):
        tick = eighth * TICKS // 2
        hits = [42] + ([36] if eighth % 4 == 0 else []) + ([38] if eighth % 4 == 2 else [])
        for key in hits:
            drums.append((tick, 2, mido.Message("note_on", channel=9, note=key, velocity=100)))
            drums.append((tick + TICKS // 4, 1, mido.Message("note_off", channel=9, note=key, velocity=0)))
    song.tracks.append(_track("Drums", drums, beats))
    song.save(path)


def _track(name, events, beats):
    """A track of (tick, order, message) events, note-offs before note-ons at one tick."""
    track = mido.MidiTrack()
    track.append(mido.MetaMessage("track_name", name=name, time=0))
    now = 0
    for tick, _, message in sorted(events, key=lambda e: (e[0], e[1])):
        track.append(message.copy(time=tick - now))
        now = tick
    track.append(mido.MetaMessage("end_of_track", time=beats * TICKS - now))
    return track


if __name__ == "__main__":
    {"write": write, "held": held, "events": events, "chord": chord, "dense": dense}[sys.argv[1]](*sys.argv[2:])
