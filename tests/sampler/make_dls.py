#!/usr/bin/env python3
"""Writes small DLS Level 1 collections field by field with struct, for the reader and import tests.

make_dls.py OUT CASE   writes one case:
  empty       a RIFF "DLS " form with no chunks
  collection  two waves (8 and 16 bits), three instruments (plain, drum, CC0 = 8) and the
              reader's edge cases: padded INFO texts, two loops, no wsmp, an 18-byte fmt, a
              lar2 list, a table index past the pool
  shortriff   the collection with a RIFF size that ends before its chunks
  counts      claimed counts of 10^9, a 0-bit format and a data chunk reaching past the file
  big MB      one 16-bit wave of MB megabytes, for the benchmark
"""
import struct
import sys

BILLION = 1000000000


def chunk(cid, data):
    pad = b"\0" if len(data) % 2 else b""
    return cid + struct.pack("<I", len(data)) + data + pad


def lst(kind, *chunks):
    return chunk(b"LIST", kind + b"".join(chunks))


def info(**texts):
    return lst(b"INFO", *[chunk(k.encode(), v) for k, v in texts.items()])


def fmt(bits, channels=1, rate=22050, size=16):
    align = channels * bits // 8
    body = struct.pack("<HHIIHH", 1, channels, rate, rate * align, align, bits)
    return chunk(b"fmt ", (body + b"\0\0")[:size])


def wsmp(unity, fine, loops, count=None):
    body = struct.pack("<IHhiII", 20, unity, fine, 0, 0, len(loops) if count is None else count)
    for kind, start, length in loops:
        body += struct.pack("<IIII", 16, kind, start, length)
    return chunk(b"wsmp", body)


def art1(connections, count=None):
    body = struct.pack("<II", 8, len(connections) if count is None else count)
    for source, dest, scale in connections:
        body += struct.pack("<HHHHi", source, 0, dest, 0, scale)
    return chunk(b"art1", body)


def region(lo, hi, vlo, vhi, group, index, sample=None, connections=None):
    parts = [chunk(b"rgnh", struct.pack("<HHHHHH", lo, hi, vlo, vhi, 0, group))]
    if sample is not None:
        parts.append(sample)
    parts.append(chunk(b"wlnk", struct.pack("<HHII", 0, 0, 1, index)))
    if connections is not None:
        parts.append(lst(b"lart", connections))
    return lst(b"rgn ", *parts)


def instrument(bank, program, name, regions, extra=b""):
    header = chunk(b"insh", struct.pack("<III", len(regions), bank, program))
    return lst(b"ins ", header, chunk(b"dlid", bytes(range(16))), lst(b"lrgn", *regions), extra,
               info(INAM=name.encode() + b"\0"))


def wave(fmt_chunk, data, sample=b"", name=b"Wave\0"):
    return lst(b"wave", fmt_chunk, sample, chunk(b"data", data), info(INAM=name))


def collection_chunks():
    wave8 = wave(fmt(8, size=18), bytes((k * 7) % 256 for k in range(1000)),
                 wsmp(60, -3, [(0, 100, 300), (1, 500, 100)]), b"folder/Eight.wav\0")
    wave16 = wave(fmt(16, rate=44100), struct.pack("<500h", *[(k * 37) % 3000 - 1500 for k in range(500)]),
                  wsmp(72, 5, [(1, 10, 20)]), b"Sixteen\0")
    plain = instrument(0x00000002, 5, "Plain", [
        region(0, 59, 0, 127, 3, 0, wsmp(60, 0, [(0, 1, 2), (0, 3, 4)]),
               art1([(0, 4, 0), (0, 518, -12000 * 65536), (0, 522, 500 * 65536), (1, 3, 50 * 65536)])),
        region(60, 127, 10, 100, 0, 1, None, art1([(0, 4, 500 * 65536), (0, 518, 0), (1, 1, 120 * 65536)])),
    ], lst(b"lar2", chunk(b"art2", struct.pack("<II", 8, 0))))
    drum = instrument(0x80000000 | (3 << 8) | 1, 35, "Kit", [region(35, 35, 0, 127, 1, 7)])
    cc0 = instrument(8 << 8, 0, "Bank8", [region(0, 127, 0, 127, 0, 1)])
    return [
        chunk(b"colh", struct.pack("<I", 3)),
        chunk(b"vers", struct.pack("<II", (1 << 16) | 2, (3 << 16) | 4)),
        chunk(b"dlid", bytes(16)),
        lst(b"lins", plain, drum, cc0),
        chunk(b"ptbl", struct.pack("<IIII", 8, 2, 0, 100)),
        lst(b"wvpl", wave8, wave16),
        # Five letters, their zero and a pad zero more; then a text of spaces.
        lst(b"INFO", chunk(b"INAM", b"Piano\0") + b"\0\0", chunk(b"ICOP", b"    "), chunk(b"IENG", b" Ann \0"),
            chunk(b"ICMT", b"x\0"), chunk(b"ZZZZ", b"dropped\0")),
    ]


def riff(chunks, size=None):
    body = b"DLS " + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body) if size is None else size) + body


def counts_case():
    bad_wave = lst(b"wave", fmt(0), chunk(b"data", b"\1\2\3\4"), info(INAM=b"Zero\0"))
    past_end = lst(b"wave", fmt(16), wsmp(60, 0, [(0, 0, 10)], BILLION), b"data" + struct.pack("<I", 0x7ffffff0))
    inst = instrument(0, 0, "Huge", [region(0, 127, 0, 127, 0, BILLION, wsmp(60, 0, [], BILLION),
                                            art1([(0, 4, 0)], BILLION))])
    return riff([chunk(b"ptbl", struct.pack("<IIII", 8, BILLION, 0, 4)), lst(b"lins", inst),
                 lst(b"wvpl", bad_wave, past_end)])


def main():
    out, case = sys.argv[1], sys.argv[2]
    if case == "empty":
        data = riff([])
    elif case == "collection":
        data = riff(collection_chunks())
    elif case == "shortriff":
        data = riff(collection_chunks(), size=4)
    elif case == "counts":
        data = counts_case()
    elif case == "big":
        megabytes = int(sys.argv[3])
        frames = megabytes * 1024 * 1024 // 2
        body = struct.pack("<h", 1234) * frames
        data = riff([chunk(b"colh", struct.pack("<I", 1)), lst(b"lins", instrument(0, 0, "Big", [
            region(0, 127, 0, 127, 0, 0)])), lst(b"wvpl", wave(fmt(16, rate=44100), body))])
    else:
        sys.exit("unknown case " + case)
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
