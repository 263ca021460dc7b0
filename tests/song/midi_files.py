"""MIDI files for the tests, written and compared by mido as an independent reader.

make OUT FORMAT DIVISION [playing-first]
                           a file with notes (same-key overlaps), CC, programs, pitch bend,
                           RPN/NRPN, tempo 120 -> 110.5 -> 90, meters, keys, markers, SysEx;
                           playing-first: format 1 with the lead in the first track, beside
                           the tempo map, as many sequencers write it
same A B                   exits 0 when both files hold the same messages at the same ticks
rmid SMF OUT               wraps an SMF into an RMID form
song IN OUT TRACKS         the song's content of an imported IN is in the exported OUT, which has
                           TRACKS tracks: notes, controllers, programs, bends, tempo map, meters,
                           keys and the markers of the tracks read for events
"""
import struct
import sys

import mido


def rich(fmt, division, playing_first=False):
    f = mido.MidiFile(type=fmt, ticks_per_beat=division)
    q = division

    def track(events):
        t = mido.MidiTrack()
        last = 0
        for tick, msg in sorted(events, key=lambda e: e[0]):
            t.append(msg.copy(time=tick - last))
            last = tick
        return t

    conductor = [
        (0, mido.MetaMessage("set_tempo", tempo=500000)),
        (0, mido.MetaMessage("time_signature", numerator=3, denominator=4)),
        (0, mido.MetaMessage("key_signature", key="D")),
        (4 * q, mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(110.5))),
        (6 * q, mido.MetaMessage("time_signature", numerator=6, denominator=8)),
        (8 * q, mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(90))),
        (9 * q, mido.MetaMessage("key_signature", key="Bbm")),
        (9 * q, mido.MetaMessage("marker", text="Conductor mark")),
        # A 64th-note meter, then one more change a few of its bars later.
        (12 * q, mido.MetaMessage("time_signature", numerator=7, denominator=64)),
        (12 * q + 20 * 7 * (q * 4 // 64), mido.MetaMessage("time_signature", numerator=4, denominator=4)),
    ]
    lead = [
        (0, mido.MetaMessage("track_name", name="Lead")),
        (0, mido.Message("program_change", channel=0, program=5)),
        (0, mido.Message("control_change", channel=0, control=7, value=100)),
        (0, mido.Message("note_on", channel=0, note=60, velocity=90)),
        (q // 2, mido.Message("note_on", channel=0, note=60, velocity=70)),
        (q, mido.Message("note_off", channel=0, note=60, velocity=0)),
        (q + 10, mido.Message("note_off", channel=0, note=60, velocity=0)),
        (q, mido.Message("pitchwheel", channel=0, pitch=-4096)),
        (2 * q, mido.Message("pitchwheel", channel=0, pitch=8191)),
        (2 * q, mido.MetaMessage("marker", text="Verse")),
        (3 * q, mido.Message("note_on", channel=0, note=64, velocity=1)),
        (3 * q + 5, mido.Message("note_on", channel=0, note=64, velocity=0)),
        (5 * q, mido.Message("sysex", data=[0x7E, 0x7F, 0x09, 0x01])),
    ]
    # RPN 0/0 (bend range) and NRPN 1/8 as their controller sequences.
    for at, (msb, lsb, number) in ((4 * q, (101, 100, (0, 0))), (4 * q + 1, (99, 98, (1, 8)))):
        for ctl, val in ((msb, number[0]), (lsb, number[1]), (6, 12), (38, 3)):
            lead.append((at, mido.Message("control_change", channel=0, control=ctl, value=val)))
    drums = [
        (0, mido.MetaMessage("track_name", name="Drums")),
        (0, mido.Message("note_on", channel=9, note=36, velocity=120)),
        (q // 4, mido.Message("note_off", channel=9, note=36, velocity=64)),
        (q, mido.Message("note_on", channel=9, note=38, velocity=100)),
        (2 * q, mido.Message("note_off", channel=9, note=38, velocity=0)),
    ]
    if fmt == 0:
        f.tracks.append(track(conductor + [e for e in lead + drums if e[1].type != "track_name"]))
    elif playing_first:
        f.tracks.append(track(conductor + lead))
        f.tracks.append(track(drums))
    else:
        for events in (conductor, lead, drums):
            f.tracks.append(track(events))
    return f


def absolute(path):
    f = mido.MidiFile(path)
    out = [f.type, f.ticks_per_beat]
    for t in f.tracks:
        tick, msgs = 0, []
        for m in t:
            tick += m.time
            msgs.append((tick, str(m.copy(time=0))))
        out.append(sorted(msgs))
    return out


def content(path):
    f = mido.MidiFile(path)
    c = {k: [] for k in ("notes", "cc", "programs", "bends", "tempos", "meters", "keys", "markers")}
    for t in f.tracks:
        tick = 0
        for m in t:
            tick += m.time
            if m.type == "note_on" and m.velocity > 0:
                c["notes"].append((tick, m.note, m.velocity, m.channel))
            elif m.type == "control_change" and m.control not in (0, 32):
                c["cc"].append((tick, m.channel, m.control, m.value))
            elif m.type == "program_change":
                c["programs"].append((tick, m.channel, m.program))
            elif m.type == "pitchwheel":
                c["bends"].append((tick, m.channel, m.pitch))
            elif m.type == "set_tempo":
                c["tempos"].append((tick, m.tempo))
            elif m.type == "time_signature":
                c["meters"].append((tick, m.numerator, m.denominator))
            elif m.type == "key_signature":
                c["keys"].append((tick, m.bytes()[3]))
            elif m.type == "marker":
                c["markers"].append((tick, m.text))
    for k in c:
        c[k].sort()
    # Meters and keys as changes: a writer may repeat the one in force.
    for k in ("meters", "keys"):
        changes = []
        for e in c[k]:
            if not changes or changes[-1][1:] != e[1:]:
                changes.append(e)
        c[k] = changes
    return f, c


def main():
    cmd = sys.argv[1]
    if cmd == "make":
        rich(int(sys.argv[3]), int(sys.argv[4]), sys.argv[5:] == ["playing-first"]).save(sys.argv[2])
    elif cmd == "same":
        a, b = absolute(sys.argv[2]), absolute(sys.argv[3])
        if a != b:
            print("differ:\n", a, "\n", b)
            sys.exit(1)
    elif cmd == "rmid":
        smf = open(sys.argv[2], "rb").read()
        data = b"data" + struct.pack("<I", len(smf)) + smf + (b"\0" if len(smf) % 2 else b"")
        body = b"RMID" + data
        open(sys.argv[3], "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)
    elif cmd == "song":
        _, a = content(sys.argv[2])
        f, b = content(sys.argv[3])
        bad = []
        if len(f.tracks) != int(sys.argv[4]):
            bad.append("tracks: %d" % len(f.tracks))
        for k in a:
            if k == "tempos":
                ok = len(a[k]) == len(b[k]) and all(x[0] == y[0] and abs(x[1] - y[1]) <= 1 for x, y in zip(a[k], b[k]))
            else:
                ok = a[k] == b[k]
            if not ok:
                bad.append("%s:\n  in  %s\n  out %s" % (k, a[k], b[k]))
        if bad:
            print("\n".join(bad))
            sys.exit(1)
    else:
        sys.exit(2)


if __name__ == "__main__":
    main()
