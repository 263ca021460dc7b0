"""Rewrites a saved project file by its public layout, independently of the C++ reader and
writer: the 17-byte head, then one zlib stream. Stored names are long strings (a 32-bit
length, then the bytes); an audio pool record is "WAVE", version, id, the "new" byte, name.

Usage: project_craft.py IN OUT [rename OLD NEW] ... [new NAME] ...
  rename OLD NEW   every stored name OLD becomes NEW (the records hold no sizes around them)
  new NAME         the pool record naming NAME is marked as recorded in its session
Exit 0 when every edit found its place."""

import struct
import sys
import zlib


def long_str(text):
    raw = text.encode()
    return struct.pack("<i", len(raw)) + raw


def main():
    data = open(sys.argv[1], "rb").read()
    if data[:8] != b"ZQRVSONG":
        sys.exit("not a project file")
    (n,) = struct.unpack_from("<i", data, 13)
    inner = bytearray(zlib.decompress(data[17 : 17 + n]))
    args = sys.argv[3:]
    while args:
        if args[0] == "rename":
            old, new = long_str(args[1]), long_str(args[2])
            if inner.count(old) == 0:
                sys.exit("cannot rename %s" % args[1])
            inner = bytearray(bytes(inner).replace(old, new))
            args = args[3:]
        elif args[0] == "new":
            name = long_str(args[1])
            at = bytes(inner).find(name)
            if at < 11 or inner[at - 11 : at - 7] != b"WAVE":
                sys.exit("no pool record names %s" % args[1])
            inner[at - 1] = 1
            args = args[2:]
        else:
            sys.exit("unknown edit %s" % args[0])
    packed = zlib.compress(bytes(inner))
    open(sys.argv[2], "wb").write(data[:13] + struct.pack("<i", len(packed)) + packed)


main()
