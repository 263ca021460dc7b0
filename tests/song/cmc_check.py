"""Checks a project file on its own terms: the 17-byte head, one zlib stream with its
Adler-32, and the 136-byte header's fields at their offsets.

Usage: cmc_check.py FILE name=value ...  (names: tpqn loop_start loop_end tempo loop
transpose exclude velocity). Exit 0 when all hold; otherwise the failures are printed."""

import struct
import sys
import time
import zlib

FIELDS = {
    "tpqn": (10, "<h"),
    "loop_start": (12, "<i"),
    "loop_end": (16, "<i"),
    "tempo": (60, "<h"),
    "loop": (62, "<B"),
    "transpose": (64, "<h"),
    "exclude": (66, "<B"),
    "velocity": (68, "<h"),
}
# Bytes of the header that hold nothing.
ZERO_RANGES = [(9, 10), (20, 32), (63, 64), (67, 68), (70, 136)]


def main():
    data = open(sys.argv[1], "rb").read()
    errors = []
    if data[:8] != b"ZQRVSONG":
        errors.append("magic %r" % data[:8])
    if data[8:12] != b"3.01":
        errors.append("version %r" % data[8:12])
    if data[12] != 1:
        errors.append("marker %d" % data[12])
    (n,) = struct.unpack_from("<i", data, 13)
    if n != len(data) - 17:
        errors.append("length %d for %d bytes" % (n, len(data) - 17))
    if data[17] != 0x78:
        errors.append("no zlib header")
    inner = zlib.decompress(data[17 : 17 + n])  # checks the Adler-32
    header = inner[:136]
    if header[0] != 8 or header[1:9] != b"ZQRVSONG":
        errors.append("inner magic %r" % header[:9])
    if header[56:60] != b"3.01":
        errors.append("header version %r" % header[56:60])
    for a, b in ZERO_RANGES:
        if any(header[a:b]):
            errors.append("bytes %d..%d not zero" % (a, b))
    today = time.time() / 86400.0 + 25569.0
    (created,) = struct.unpack_from("<d", header, 40)
    (saved,) = struct.unpack_from("<d", header, 48)
    if abs(saved - today) > 1.0:
        errors.append("saved date %f, today %f" % (saved, today))
    if not 0 < created <= saved + 1e-6:
        errors.append("created date %f" % created)
    for arg in sys.argv[2:]:
        name, value = arg.split("=")
        offset, form = FIELDS[name]
        (got,) = struct.unpack_from(form, header, offset)
        if got != int(value):
            errors.append("%s at %d is %d, expected %s" % (name, offset, got, value))
    # Song information follows: 16 Str16 texts.
    at = 136
    for _ in range(16):
        (count,) = struct.unpack_from("<h", inner, at)
        at += 2 + count
    (notes,) = struct.unpack_from("<i", inner, at)
    at += 4 + notes
    if inner[at : at + 4] != b"PSET":
        errors.append("no PSET after the notes")
    for e in errors:
        print(e)
    sys.exit(1 if errors else 0)


main()
