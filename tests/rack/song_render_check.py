"""Checks a rendered song against a timeline built from its description alone.

Arguments: the WAV (16-bit stereo), the song ("tpq=.. tempo=tick:bpm,.. loop=start:end
A=tick:length:velocity,.. B=.."), the rendered milliseconds. Each card plays a 1 kHz sine
at velocity/127 while a note holds; the levels of both cards add up. Every 5 ms window
away from a note edge must show the expected level, relative to the loudest level heard.
"""
import math
import struct
import sys
import wave

EDGE_MS = 12
WINDOW_MS = 5
TOLERANCE = 0.08


def parse(text):
    fields = dict(item.split("=", 1) for item in text.split())
    tpq = int(fields["tpq"])
    tempos = [tuple(float(v) for v in e.split(":")) for e in fields["tempo"].split(",")]
    loop = tuple(int(v) for v in fields["loop"].split(":"))
    cards = {}
    for name in ("A", "B"):
        cards[name] = [tuple(int(v) for v in e.split(":")) for e in fields[name].split(",")]
    return tpq, tempos, loop, cards


def tick_to_ms(tick, tpq, tempos):
    ms = 0.0
    for i, (start, bpm) in enumerate(tempos):
        end = tempos[i + 1][0] if i + 1 < len(tempos) else math.inf
        if tick <= start:
            break
        ms += (min(tick, end) - start) * 60000.0 / bpm / tpq
    return ms


def timeline(tpq, tempos, loop, cards, total_ms):
    """(start ms, end ms, level) of every note as played, the loop unrolled."""
    start, end = loop
    loop_ms = tick_to_ms(end, tpq, tempos) - tick_to_ms(start, tpq, tempos)
    spans = []
    for notes in cards.values():
        for tick, length, velocity in notes:
            on = tick_to_ms(tick, tpq, tempos)
            off = tick_to_ms(tick + length, tpq, tempos)
            level = velocity / 127.0
            if tick < start:
                spans.append((on, off, level))
                continue
            passes = 0
            while on + passes * loop_ms < total_ms:
                spans.append((on + passes * loop_ms, off + passes * loop_ms, level))
                passes += 1
    return spans


def main():
    path, song, total_ms = sys.argv[1], sys.argv[2], int(sys.argv[3])
    tpq, tempos, loop, cards = parse(song)
    spans = timeline(tpq, tempos, loop, cards, total_ms)
    with wave.open(path) as w:
        rate, channels = w.getframerate(), w.getnchannels()
        frames = w.readframes(w.getnframes())
    left = struct.unpack("<%dh" % (len(frames) // 2), frames)[::channels]
    per_window = rate * WINDOW_MS // 1000
    measured, expected = [], []
    edges = [t for s in spans for t in s[:2]]
    for i in range(len(left) // per_window):
        centre = (i + 0.5) * WINDOW_MS
        if centre < 200 or any(abs(centre - e) < EDGE_MS for e in edges):
            continue
        chunk = left[i * per_window:(i + 1) * per_window]
        rms = math.sqrt(sum(v * v for v in chunk) / len(chunk)) / 32768.0
        measured.append((centre, rms))
        expected.append(sum(level for on, off, level in spans if on <= centre < off))
    top = max(expected)
    scale = max(m for (c, m), e in zip(measured, expected) if e == top) / top
    bad = [(c, round(m / scale, 3), round(e, 3)) for (c, m), e in zip(measured, expected)
           if abs(m / scale - e) > TOLERANCE * top]
    if not any(e > 0 for e in expected) or bad:
        print("windows off the timeline (ms, level, expected):", bad[:20])
        return 1
    print("ok: %d windows, %d notes" % (len(measured), len(spans)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
