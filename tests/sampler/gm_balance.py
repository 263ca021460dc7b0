#!/usr/bin/env python3
"""Levels of General MIDI notes under channel volume, expression and pan, the card against fluidsynth.

gm_balance.py write OUT.mid
    one note after another, each on its own channel: the piano with no volume sent (the reference),
    the piano at volume 64, at expression 64, at volume 127, panned hard left, and a snare on the drum
    channel with no volume sent, 22 keys below the piano (a key-to-volume tracking shows there)
gm_balance.py events IN.mid
    the file's events as read back by mido, one a line: milliseconds kind channel number value
    (kind: on, off, cc, program)
gm_balance.py compare CARD.f32 RATE FLUID.wav
    CARD.f32 holds the card's render as raw little-endian float32 frames, left and right interleaved.
    Each note's peak level (10 ms RMS frames) against the reference note's, on the left and on the
    right, within 1 dB of fluidsynth's; exit 1 when one is not
"""
import sys
import warnings

import gm_phrase
import mido
import numpy as np
from scipy.io import wavfile

SPACING = 4  # beats from one note to the next
LENGTH = 2  # beats a note is held

# (what, channel, program or None, key, controllers sent before the note)
NOTES = [
    ("piano, no volume sent", 0, 0, 60, []),
    ("piano at volume 64", 1, 0, 60, [(7, 64)]),
    ("piano at expression 64", 2, 0, 60, [(11, 64)]),
    ("piano at volume 127", 3, 0, 60, [(7, 127)]),
    ("piano panned hard left", 4, 0, 60, [(10, 0)]),
    ("snare, no volume sent", 9, None, 38, []),
]


def write(path):
    events = []
    for i, (_, channel, program, key, controllers) in enumerate(NOTES):
        start = i * SPACING
        if program is not None:
            events.append((start - 1 if i else 0, 0, mido.Message("program_change", channel=channel, program=program)))
        for number, value in controllers:
            events.append((start - 1 if i else 0, 0, mido.Message("control_change", channel=channel, control=number,
                                                                  value=value)))
        events.append((start, 1, mido.Message("note_on", channel=channel, note=key, velocity=100)))
        events.append((start + LENGTH, 2, mido.Message("note_off", channel=channel, note=key, velocity=0)))
    gm_phrase.save(path, events, len(NOTES) * SPACING + SPACING)


def events(path):
    ms = 0.0
    for message in mido.MidiFile(path):
        ms += message.time * 1000.0
        if message.type == "note_on":
            print("%d on %d %d %d" % (round(ms), message.channel, message.note, message.velocity))
        elif message.type == "note_off":
            print("%d off %d %d 0" % (round(ms), message.channel, message.note))
        elif message.type == "control_change":
            print("%d cc %d %d %d" % (round(ms), message.channel, message.control, message.value))
        elif message.type == "program_change":
            print("%d program %d %d 0" % (round(ms), message.channel, message.program))


def peak_db(x, rate):
    n = int(0.010 * rate)
    frames = x[: len(x) // n * n].reshape(-1, n)
    return 20 * np.log10(max(np.sqrt((frames ** 2).mean(axis=1)).max(), 1e-9))


def compare(card_path, rate, fluid_path):
    rate = int(rate)
    card = np.fromfile(card_path, dtype="<f4").astype(np.float64).reshape(-1, 2)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", wavfile.WavFileWarning)
        fs_rate, fluid = wavfile.read(fluid_path)
    assert fs_rate == rate, "fluidsynth rendered at %d, the card at %d" % (fs_rate, rate)
    fluid = fluid.astype(np.float64) / (32768.0 if fluid.dtype == np.int16 else 1.0)
    beat = gm_phrase.TEMPO / 1e6

    def levels(x, i, side):
        a = int(i * SPACING * beat * rate)
        return peak_db(x[a : a + int(SPACING * beat * rate), side], rate)

    failed = False
    for side, name in ((0, "left"), (1, "right")):
        c_ref, f_ref = levels(card, 0, side), levels(fluid, 0, side)
        for i, (what, *_rest) in enumerate(NOTES[1:], start=1):
            c_db, f_db = levels(card, i, side) - c_ref, levels(fluid, i, side) - f_ref
            # A side that fluidsynth leaves silent need only be as quiet on the card.
            ok = abs(c_db - f_db) <= 1.0 or (f_db < -40 and c_db < -40)
            failed |= not ok
            print("%s %s %s %+.1f dB vs %+.1f dB" % ("ok  " if ok else "FAIL", what, name, c_db, f_db))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(sys.argv[2])
    elif sys.argv[1] == "events":
        events(sys.argv[2])
    else:
        compare(*sys.argv[2:5])
