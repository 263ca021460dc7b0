#!/usr/bin/env python3
"""Writes and reads 16-bit WAVE files with a "smpl" chunk by the RIFF layout, with struct.

wave_smpl.py write OUT CHANNELS RATE VALUES [UNITY FRACTION TYPE START END]
    VALUES is a comma-separated list of interleaved 16-bit values; with the five numbers
    a smpl chunk with one loop follows the data
wave_smpl.py read FILE
    prints "format CHANNELS RATE BITS", "values N" and, with a smpl chunk,
    "smpl UNITY FRACTION LOOPS" and one "loop TYPE START END" a loop
"""
import struct
import sys


def chunk(cid, data):
    return cid + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")


def write(args):
    out, channels, rate, values = args[0], int(args[1]), int(args[2]), args[3]
    data = [int(v) for v in values.split(",") if v]
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * channels * 2, channels * 2, 16)
    body = chunk(b"fmt ", fmt) + chunk(b"data", struct.pack("<%dh" % len(data), *data))
    if len(args) > 4:
        unity, fraction, kind, start, end = (int(v) for v in args[4:9])
        body += chunk(b"smpl", struct.pack("<9I", 0, 0, 0, unity, fraction & 0xFFFFFFFF, 0, 0, 1, 0)
                      + struct.pack("<6I", 0, kind, start, end, 0, 0))
    with open(out, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + len(body)) + b"WAVE" + body)


def read(path):
    data = open(path, "rb").read()
    riff, size, wave = struct.unpack_from("<4sI4s", data, 0)
    assert riff == b"RIFF" and wave == b"WAVE" and size == len(data) - 8, "bad RIFF header"
    at = 12
    while at + 8 <= len(data):
        cid, n = struct.unpack_from("<4sI", data, at)
        body = data[at + 8 : at + 8 + n]
        assert len(body) == n, "chunk %r overruns the file" % cid
        if cid == b"fmt ":
            _, channels, rate, _, _, bits = struct.unpack_from("<HHIIHH", body)
            print("format %d %d %d" % (channels, rate, bits))
        elif cid == b"data":
            print("values %d" % (n // 2))
        elif cid == b"smpl":
            fields = struct.unpack_from("<9i", body)
            print("smpl %d %d %d" % (fields[3], fields[4], fields[7]))
            assert n == 36 + 24 * fields[7], "smpl size does not match its loops"
            for k in range(fields[7]):
                _, kind, start, end, _, _ = struct.unpack_from("<6I", body, 36 + 24 * k)
                print("loop %d %d %d" % (kind, start, end))
        at += 8 + n + (n & 1)


if __name__ == "__main__":
    {"write": lambda: write(sys.argv[2:]), "read": lambda: read(sys.argv[2])}[sys.argv[1]]()
