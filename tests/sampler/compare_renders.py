#!/usr/bin/env python3
"""Compares the sampler card's render of the GM phrase with fluidsynth's, note by note, loosely.

compare_renders.py CARD.f32 RATE FLUID.wav EVENTS.txt CARD.wav [CARD_HELD.f32 FLUID_HELD.wav HELD_EVENTS.txt]
CARD.f32 is the card's left channel as raw little-endian float32 at RATE; it is also written to
CARD.wav for listening. The _HELD renders, when given, play gm_phrase.py's held phrase: the same notes
in the same order, each held through its release window. Pitched notes: fundamental within 1 %,
onset within 5 ms, RMS envelopes (10 ms frames, each normalised) correlated at 0.8 or more, and with
the held renders release to -20 dB and to -40 dB below the same note held within 15 % (or a 10 ms
frame). Drum hits: onset within 5 ms and spectral centroid within 30 %. The peak
level of the strings and of the drums, each against the piano's, within 1.5 dB of fluidsynth's
balance. Exit 1 when a check fails.
"""
import sys
import warnings

import numpy as np
from scipy import fft
from scipy.io import wavfile

FRAME_S = 0.010


def load(card_path, rate, fluid_path):
    card = np.fromfile(card_path, dtype="<f4").astype(np.float64)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", wavfile.WavFileWarning)  # fluidsynth's chunks past the data
        fs_rate, fluid = wavfile.read(fluid_path)
    if fluid.ndim > 1:
        fluid = fluid[:, 0]
    # Floats from fluidsynth -O float: 16 bits would floor a release at their dither, near -50 dB.
    fluid = fluid.astype(np.float64) / (32768.0 if fluid.dtype == np.int16 else 1.0)
    assert fs_rate == rate, "fluidsynth rendered at %d, the card at %d" % (fs_rate, rate)
    # Room past the end for a held note's window.
    n = max(len(card), len(fluid)) + 3 * rate
    return np.pad(card, (0, n - len(card))), np.pad(fluid, (0, n - len(fluid)))


def notes(path):
    on, result = {}, []
    end = 0
    for line in open(path):
        ms, kind, channel, number, _ = line.split()
        ms, channel, number = int(ms), int(channel), int(number)
        if kind == "on":
            on[(channel, number)] = ms
        elif kind == "off":
            result.append((channel, number, on.pop((channel, number)), ms))
        elif kind == "end":
            end = ms
    result.sort(key=lambda n: n[2])
    return result, end


def envelope(x, rate, frame_s):
    n = int(rate * frame_s)
    frames = len(x) // n
    return np.sqrt(np.mean(x[: frames * n].reshape(frames, n) ** 2, axis=1) + 1e-20)


def onset_ms(x, rate):
    env = envelope(x, rate, 0.001)
    return float(np.argmax(env >= 0.1 * env.max()))


def fundamental(x, rate, expected):
    window = x * np.hanning(len(x))
    size = 1 << 19
    spectrum = np.abs(fft.rfft(window, size))
    hz = np.arange(len(spectrum)) * rate / size
    band = (hz > expected * 0.96) & (hz < expected * 1.04)
    k = int(np.flatnonzero(band)[np.argmax(spectrum[band])])
    a, b, c = np.log(spectrum[k - 1 : k + 2] + 1e-30)
    return (k + 0.5 * (a - c) / (a - 2 * b + c)) * rate / size


def centroid(x, rate):
    spectrum = np.abs(fft.rfft(x * np.hanning(len(x))))
    hz = np.arange(len(spectrum)) * rate / len(x)
    return float(np.sum(hz * spectrum) / np.sum(spectrum))


def release_ms(x, held, rate, off_s, db):
    """Milliseconds from the note off until the note stays db below the same note held on.
    Against its held twin a note's level is its volume envelope's alone: neither the sample's own
    swell nor how layered zones of one pitch sum by phase moves it."""
    off = int(off_s * rate)
    # Short of the next note, which the card's whole-millisecond blocks start a little early.
    end = len(x) - int(0.05 * rate)
    env = envelope(x[off:end], rate, FRAME_S)
    ref = envelope(held[off:end], rate, FRAME_S)
    # From the frame after which it stays below: layered zones beat, and a beat's trough is
    # not the release.
    above = np.flatnonzero(env >= ref * 10 ** (-db / 20.0))
    return (above[-1] + 1 if len(above) else 0) * FRAME_S * 1000.0


def held_twin(x, held, at, rate, off_s):
    """The stretch of the held render from at on that matches the note x until its note off, best
    to a sample: either player starts a note on its own block grid, which falls differently
    at the two start times."""
    off, n, reach = int(off_s * rate), int(0.1 * rate), int(0.003 * rate)
    before = x[max(off - n, 0) : off]
    start = off - len(before)

    def match(lag):
        h = held[at + start + lag : at + off + lag]
        return np.dot(before, h) / (np.sqrt(np.dot(h, h) * np.dot(before, before)) + 1e-30)

    lag = max(range(-min(reach, at), reach + 1), key=match)
    return held[at + lag : at + lag + len(x)]


def peak_db(x, rate):
    return 20 * np.log10(envelope(x, rate, FRAME_S).max())


def main():
    card_path, rate, fluid_path, events_path, card_wav = sys.argv[1:6]
    rate = int(rate)
    card, fluid = load(card_path, rate, fluid_path)
    wavfile.write(card_wav, rate, (np.clip(card, -1, 1) * 32767).astype(np.int16))
    played, end = notes(events_path)
    releases = len(sys.argv) >= 9
    if releases:
        card_held, fluid_held = load(sys.argv[6], rate, sys.argv[7])
        held_played, _ = notes(sys.argv[8])
        assert len(held_played) == len(played), "the held phrase has %d notes, the phrase %d" % (
            len(held_played), len(played))
    failures = []
    levels = {}  # channel -> (card, fluidsynth) peak dB of its first note

    def check(ok, what):
        print(("ok   " if ok else "FAIL ") + what)
        if not ok:
            failures.append(what)

    for i, (channel, key, on_ms, off_ms) in enumerate(played):
        next_ms = played[i + 1][2] if i + 1 < len(played) else end + 2000
        a, b = int(on_ms * rate / 1000), min(int(next_ms * rate / 1000), len(card))
        c_seg, f_seg = card[a:b], fluid[a:b]
        name = "channel %d key %d" % (channel, key)
        levels.setdefault(channel, (peak_db(c_seg, rate), peak_db(f_seg, rate)))
        c_on, f_on = onset_ms(c_seg, rate), onset_ms(f_seg, rate)
        check(abs(c_on - f_on) <= 5.0, "%s onset %.0f ms vs %.0f ms" % (name, c_on, f_on))
        held = slice(int(0.05 * rate), max(int(0.06 * rate), int((off_ms - on_ms) / 1000.0 * rate)))
        if channel == 9:
            c_c, f_c = centroid(c_seg[: int(0.2 * rate)], rate), centroid(f_seg[: int(0.2 * rate)], rate)
            check(abs(c_c / f_c - 1) <= 0.3, "%s spectral centroid %.0f Hz vs %.0f Hz" % (name, c_c, f_c))
            continue
        expected = 440.0 * 2 ** ((key - 69) / 12.0)
        c_f, f_f = fundamental(c_seg[held], rate, expected), fundamental(f_seg[held], rate, expected)
        check(abs(c_f / f_f - 1) <= 0.01, "%s fundamental %.2f Hz vs %.2f Hz" % (name, c_f, f_f))
        c_env, f_env = envelope(c_seg, rate, FRAME_S), envelope(f_seg, rate, FRAME_S)
        r = float(np.corrcoef(c_env / c_env.max(), f_env / f_env.max())[0, 1])
        check(r >= 0.8, "%s RMS envelope correlation %.2f" % (name, r))
        if not releases:
            continue
        h, off_s = int(held_played[i][2] * rate / 1000), (off_ms - on_ms) / 1000.0
        c_held, f_held = held_twin(c_seg, card_held, h, rate, off_s), held_twin(f_seg, fluid_held, h, rate, off_s)
        for db in (20, 40):
            c_rel = release_ms(c_seg, c_held, rate, off_s, db)
            f_rel = release_ms(f_seg, f_held, rate, off_s, db)
            # A short release is known to a frame.
            check(abs(c_rel - f_rel) <= max(0.15 * f_rel, FRAME_S * 1000.0),
                  "%s release to -%d dB %.0f ms vs %.0f ms" % (name, db, c_rel, f_rel))
    if 0 in levels:
        for channel, what in ((1, "strings"), (9, "drums")):
            if channel not in levels:
                continue
            c_db = levels[channel][0] - levels[0][0]
            f_db = levels[channel][1] - levels[0][1]
            check(abs(c_db - f_db) <= 1.5, "%s against the piano %+.1f dB vs %+.1f dB" % (what, c_db, f_db))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
