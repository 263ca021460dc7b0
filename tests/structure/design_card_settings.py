"""Reads the design card's settings block on its own and prints what it holds, one field a line.

The layout: "plBd", int16 version, byte in-song flag, int32-counted file name; then either the
design list (in song; its header is read up to its version field) or the four int32 panel
bounds (linked), then the "BpRm" parameter backup (int16 version, int32 count, floats) and the
card base's settings starting with "FxPlUgIn".
"""
import struct
import sys


def main(path):
    data = open(path, "rb").read()
    at = 0

    def take(fmt):
        nonlocal at
        values = struct.unpack_from("<" + fmt, data, at)
        at += struct.calcsize("<" + fmt)
        return values

    assert data[0:4] == b"plBd", data[0:4]
    at = 4
    (version,) = take("h")
    (in_song,) = take("B")
    (length,) = take("i")
    name = data[at:at + length].decode("latin-1")
    at += length
    print("version", version)
    print("insong", in_song)
    print("name", name)
    if in_song:
        # The design list begins with its four-character version.
        print("listversion", data[at:at + 4].decode("latin-1"))
        backup = data.index(b"BpRm", at)
        at = backup
    else:
        top, left, width, height = take("4i")
        print("bounds", top, left, width, height)
    assert data[at:at + 4] == b"BpRm", data[at:at + 4]
    at += 4
    take("h")
    (count,) = take("i")
    values = take("%df" % count)
    print("backup", count, " ".join("%.4f" % v for v in values))
    assert data[at:at + 8] == b"FxPlUgIn", data[at:at + 8]
    print("base", "FxPlUgIn")


if __name__ == "__main__":
    main(sys.argv[1])
