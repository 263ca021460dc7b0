#!/usr/bin/env python3
"""Reads a SoundFont 2 file by the standard's layout with struct and prints what it holds.

sf2_dump.py FILE          one record a line:
  info ID SIZE TEXT       every INFO sub-chunk (TEXT up to its first zero)
  smpl SIZE               the byte size of the sample data
  phdr NAME PRESET BANK BAG
  pbag GEN MOD / ibag GEN MOD
  pgen OPER AMOUNT / igen OPER AMOUNT   (AMOUNT as a signed 16-bit number, ranges as LO..HI)
  pmod SIZE / imod SIZE   the byte sizes of the modulator arrays
  inst NAME BAG
  shdr NAME START END STARTLOOP ENDLOOP RATE PITCH CORRECTION LINK TYPE
Names print with spaces as '_'. Exit 1 when the RIFF structure does not add up.
"""
import struct
import sys

RANGES = {43, 44}


def name(raw):
    return raw.split(b"\0", 1)[0].decode("latin-1").replace(" ", "_") or "-"


def chunks(data, start, end):
    at = start
    while at + 8 <= end:
        cid, size = struct.unpack_from("<4sI", data, at)
        if at + 8 + size > end:
            sys.exit("chunk %r overruns its list" % cid)
        yield cid, data[at + 8 : at + 8 + size]
        at += 8 + size + (size & 1)
    if at != end:
        sys.exit("list does not end on a chunk")


def records(raw, size):
    if len(raw) % size:
        sys.exit("record array of %d bytes is not a multiple of %d" % (len(raw), size))
    return [raw[k : k + size] for k in range(0, len(raw), size)]


def main():
    data = open(sys.argv[1], "rb").read()
    riff, size, form = struct.unpack_from("<4sI4s", data, 0)
    if riff != b"RIFF" or form != b"sfbk" or size != len(data) - 8:
        sys.exit("not a whole sfbk RIFF")
    out = []
    for cid, body in chunks(data, 12, len(data)):
        if cid != b"LIST":
            sys.exit("top-level chunk %r" % cid)
        kind, inner = body[:4], body
        for sub, payload in chunks(inner, 4, len(inner)):
            if kind == b"INFO":
                if sub == b"ifil":
                    out.append("info ifil %d %d.%d" % ((len(payload),) + struct.unpack("<HH", payload)))
                else:
                    out.append("info %s %d %s" % (sub.decode(), len(payload), name(payload)))
            elif kind == b"sdta":
                out.append("%s %d" % (sub.decode(), len(payload)))
            elif sub == b"phdr":
                for r in records(payload, 38):
                    out.append("phdr %s %d %d %d" % ((name(r[:20]),) + struct.unpack_from("<HHH", r, 20)))
            elif sub in (b"pbag", b"ibag"):
                for r in records(payload, 4):
                    out.append("%s %d %d" % ((sub.decode(),) + struct.unpack("<HH", r)))
            elif sub in (b"pgen", b"igen"):
                for r in records(payload, 4):
                    oper, amount = struct.unpack("<Hh", r)
                    if oper in RANGES:
                        out.append("%s %d %d..%d" % (sub.decode(), oper, r[2], r[3]))
                    else:
                        out.append("%s %d %d" % (sub.decode(), oper, amount))
            elif sub in (b"pmod", b"imod"):
                records(payload, 10)
                out.append("%s %d" % (sub.decode(), len(payload)))
            elif sub == b"inst":
                for r in records(payload, 22):
                    out.append("inst %s %d" % (name(r[:20]), struct.unpack_from("<H", r, 20)[0]))
            elif sub == b"shdr":
                for r in records(payload, 46):
                    out.append("shdr %s %d %d %d %d %d %d %d %d %d" % ((name(r[:20]),) + struct.unpack_from("<IIIIIBbHH", r, 20)))
    print("\n".join(out))


if __name__ == "__main__":
    main()
