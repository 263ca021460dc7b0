#!/usr/bin/env python3
"""A short General MIDI phrase for comparing the sampler card with fluidsynth.

gm_phrase.py write OUT.mid    piano, a string patch, a bass note and two drum hits, one after another
gm_phrase.py held OUT.mid     the same notes in the same order, each held as long as it and its
                              release last in the phrase, with quiet between them: a note's release
                              measured against its held twin is its envelope's alone
gm_phrase.py chord OUT.mid VOICES SECONDS
                              VOICES string notes held together for SECONDS, for timing renders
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


if __name__ == "__main__":
    {"write": write, "held": held, "events": events, "chord": chord}[sys.argv[1]](*sys.argv[2:])
