#!/usr/bin/env python3
"""A General MIDI file that uses all sixteen channels, for comparing the Melodrum card with fluidsynth.

gm_channels.py write OUT.mid   one note after another on every channel: each melodic channel its own
                               program, volume (CC 7) and pan (CC 10); drums on channel 10; the piano
                               held by the sustain pedal (CC 64) past its note-off; one channel bent
                               up by half a semitone
gm_channels.py chord OUT.mid VOICES SECONDS
                               VOICES notes held together for SECONDS, spread over the sixteen
                               channels with their programs of the file above, for timing renders
gm_channels.py layered OUT.mid VOICES SECONDS PROGRAM1 PROGRAM2
                               the same VOICES keys held for SECONDS on channel 1 (PROGRAM1) and
                               channel 2 (PROGRAM2): two layered patches per key
gm_channels.py events IN.mid   the file's events as read back by mido, one a line:
                               milliseconds kind channel number value
                               (kind: on, off, program, cc, bend; the last line is "end")
"""
import sys

import mido

TICKS = 480
TEMPO = 500000  # 120 per minute: a beat is 500 ms
SPACING = 4.0  # beats from one note to the next
LENGTH = 1.0  # beats a note is held

# (channel, program, key); channel 9 plays drums and has no program.
NOTES = [
    (0, 0, 60), (1, 4, 62), (2, 11, 64), (3, 19, 65), (4, 24, 55), (5, 33, 43), (6, 40, 67),
    (7, 56, 60), (8, 65, 62), (9, None, 36), (10, 73, 72), (11, 46, 59), (12, 13, 69),
    (13, 105, 64), (14, 21, 57), (15, 80, 60), (9, None, 38),
]
SUSTAINED_CHANNEL = 0
BENT_CHANNEL = 7
BEND = 2048  # a quarter of the range: half a semitone at the default two


def write(path):
    events = []
    for i, (channel, program, key) in enumerate(NOTES):
        start = i * SPACING
        setup = start - 1.0 if i else 0.0
        if program is not None:
            events.append((setup, 0, mido.Message("program_change", channel=channel, program=program)))
        events.append((setup, 0, mido.Message("control_change", channel=channel, control=7, value=90 + channel)))
        events.append((setup, 0, mido.Message("control_change", channel=channel, control=10, value=40 + 3 * channel)))
        if channel == BENT_CHANNEL:
            events.append((setup, 0, mido.Message("pitchwheel", channel=channel, pitch=BEND)))
        if channel == SUSTAINED_CHANNEL:
            events.append((setup, 0, mido.Message("control_change", channel=channel, control=64, value=127)))
            events.append((start + LENGTH + 0.5, 2, mido.Message("control_change", channel=channel, control=64,
                                                                 value=0)))
        events.append((start, 1, mido.Message("note_on", channel=channel, note=key, velocity=100)))
        length = 0.2 if channel == 9 else LENGTH
        events.append((start + length, 2, mido.Message("note_off", channel=channel, note=key, velocity=0)))
    events.sort(key=lambda e: (e[0], e[1]))
    track = mido.MidiTrack()
    track.append(mido.MetaMessage("set_tempo", tempo=TEMPO, time=0))
    now = 0
    for beat, _, message in events:
        tick = int(round(beat * TICKS))
        track.append(message.copy(time=tick - now))
        now = tick
    end = int((len(NOTES) * SPACING) * TICKS)
    track.append(mido.MetaMessage("end_of_track", time=end - now))
    song = mido.MidiFile(ticks_per_beat=TICKS)
    song.tracks.append(track)
    song.save(path)


def chord(path, voices, seconds):
    programs = {channel: program for channel, program, _ in NOTES if program is not None}
    track = mido.MidiTrack()
    track.append(mido.MetaMessage("set_tempo", tempo=TEMPO, time=0))
    for channel, program in sorted(programs.items()):
        track.append(mido.Message("program_change", channel=channel, program=program, time=0))
    notes = [(k % 16, 40 + 3 * (k // 16) + k % 5) for k in range(int(voices))]
    for channel, key in notes:
        track.append(mido.Message("note_on", channel=channel, note=key, velocity=100, time=0))
    ticks = int(float(seconds) * 2 * TICKS)
    for i, (channel, key) in enumerate(notes):
        track.append(mido.Message("note_off", channel=channel, note=key, velocity=0, time=ticks if i == 0 else 0))
    track.append(mido.MetaMessage("end_of_track", time=0))
    song = mido.MidiFile(ticks_per_beat=TICKS)
    song.tracks.append(track)
    song.save(path)


def layered(path, voices, seconds, program1, program2):
    track = mido.MidiTrack()
    track.append(mido.MetaMessage("set_tempo", tempo=TEMPO, time=0))
    for channel, program in ((0, program1), (1, program2)):
        track.append(mido.Message("program_change", channel=channel, program=int(program), time=0))
    keys = [36 + k for k in range(int(voices))]
    for key in keys:
        for channel in (0, 1):
            track.append(mido.Message("note_on", channel=channel, note=key, velocity=100, time=0))
    ticks = int(float(seconds) * 2 * TICKS)
    first = True
    for key in keys:
        for channel in (0, 1):
            track.append(mido.Message("note_off", channel=channel, note=key, velocity=0, time=ticks if first else 0))
            first = False
    track.append(mido.MetaMessage("end_of_track", time=0))
    song = mido.MidiFile(ticks_per_beat=TICKS)
    song.tracks.append(track)
    song.save(path)


def events(path):
    ms = 0.0
    for message in mido.MidiFile(path):
        ms += message.time * 1000.0
        t = round(ms)
        if message.type == "program_change":
            print("%d program %d %d 0" % (t, message.channel, message.program))
        elif message.type == "control_change":
            print("%d cc %d %d %d" % (t, message.channel, message.control, message.value))
        elif message.type == "pitchwheel":
            print("%d bend %d 0 %d" % (t, message.channel, message.pitch))
        elif message.type == "note_on" and message.velocity > 0:
            print("%d on %d %d %d" % (t, message.channel, message.note, message.velocity))
        elif message.type in ("note_on", "note_off"):
            print("%d off %d %d 0" % (t, message.channel, message.note))
    print("%d end 0 0 0" % round(ms))


if __name__ == "__main__":
    {"write": write, "chord": chord, "layered": layered, "events": events}[sys.argv[1]](*sys.argv[2:])
