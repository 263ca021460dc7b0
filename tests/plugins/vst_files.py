#!/usr/bin/python3
"""Builds and checks VST 2 program and bank files by their public layout, independently of
the C++ readers and writers, and builds old .pch banks.

  check FILE                      print what the file holds as JSON
  regular-bank OUT HEADER ORDER PROGRAMS PARAMS   HEADER 156 or 212, ORDER be or le
  regular-program OUT ORDER PARAMS
  chunk-bank OUT GAP PROGRAMS PARAMS              GAP 0 or 1: 4 bytes before the card chunk
  chunk-program OUT PARAMS
  pch OUT PRESETS VALUES [newstyle]

Generated values: program p, parameter j holds (p * 7 + j) % 100 / 100.
"""
import json
import struct
import sys

ID = b"sTkS"
VERSION = 3


def value(p, j):
    return ((p * 7 + j) % 100) / 100.0


def name_field(text):
    raw = text.encode()[:26]
    return raw + b"\0" * (28 - len(raw))


def program_header(name, n, order):
    count = struct.pack(">i" if order == "be" else "<i", n)
    return b"CcnK" + struct.pack(">i", 48 + 4 * n) + b"FxCk" + struct.pack(">i", 1) + ID + \
        struct.pack(">i", VERSION) + count + name_field(name)


def regular_program(p, n, order):
    body = b"".join(struct.pack(">f", value(p, j)) for j in range(n))
    return program_header("Prog %d" % p, n, order) + body


def long_str(text):
    raw = text.encode()
    return struct.pack("<i", len(raw)) + raw


def program_chunk(p, n):
    values = b"".join(struct.pack("<f", value(p, j)) for j in range(n))
    return b"PgCn" + struct.pack("<h", 28) + long_str("Prog %d" % p) + struct.pack("<i", n) + values


def card_chunk(programs, n):
    empty_map = b"PcMp" + struct.pack("<h", 2) + struct.pack("<iii", 0, 0, 0) + b"\0\0\0" + \
        struct.pack("<iii", 0, 0, 0) + b"\0\0\0"
    options = struct.pack("<hhhh", 3, 1, 1, 2)
    body = b"".join(program_chunk(p, n) for p in range(programs))
    return b"DcHnK" + struct.pack("<h", 28) + options + empty_map + struct.pack("<i", programs) + body


def regular_bank(header, order, programs, n):
    body = b"".join(regular_program(p, n, order) for p in range(programs))
    head = b"FxBk" + struct.pack(">i", 1) + ID + struct.pack(">ii", VERSION, programs) + b"\0" * 128
    if header == 212:
        head += b"\0" * 56
    return b"CcnK" + struct.pack(">i", len(head) + len(body)) + head + body


def chunk_bank(gap, programs, n):
    chunk = (b"\0\0\0\0" if gap else b"") + card_chunk(programs, n)
    head = b"FBCh" + struct.pack(">i", 1) + ID + struct.pack(">ii", VERSION, programs) + b"\0" * 128 + \
        struct.pack(">i", len(chunk))
    return b"CcnK" + struct.pack(">i", len(head) + len(chunk)) + head + chunk


def chunk_program(n):
    chunk = program_chunk(5, n)
    head = b"FPCh" + struct.pack(">i", 1) + ID + struct.pack(">ii", VERSION, 128) + name_field("Prog 5") + \
        struct.pack(">i", len(chunk))
    return b"CcnK" + struct.pack(">i", len(head) + len(chunk)) + head + chunk


def pch(presets, values, newstyle):
    out = b"ZQRVSCPR"
    if newstyle:
        out += b"newstyle" + struct.pack("<i", 2)
    bank = b"Old Bank"
    out += bytes([len(bank)]) + bank + b"\0" * (64 - len(bank))
    out += struct.pack("<ii", presets, values)
    for p in range(presets):
        name = (b"Old %d" % p) if p != 1 else b"!e"
        out += bytes([len(name)]) + name + b"\0" * (128 - len(name))
        out += b"".join(struct.pack("<i", p * 10 + k) for k in range(values))
    return out


def parse_program(data, at, order_hint=None):
    magic, size, fx, _fmt, fxid, version, = struct.unpack_from(">4si4si4si", data, at)
    if magic != b"CcnK" or fx not in (b"FxCk", b"FPCh"):
        raise ValueError("not a program at %d" % at)
    prog = {"fxID": fxid.decode("latin-1"), "version": version}
    prog["name"] = data[at + 28:at + 56].split(b"\0")[0].decode("latin-1")
    if fx == b"FPCh":
        (chunk_size,) = struct.unpack_from(">i", data, at + 56)
        chunk = data[at + 60:at + 60 + chunk_size]
        prog.update(form="chunk", chunkSize=chunk_size, chunkTag=chunk[:4].decode("latin-1"),
                    byteSizeOk=size == len(data) - 8 - at)
        return prog, at + 60 + chunk_size
    (n,) = struct.unpack_from(">i", data, at + 24)
    if size != 48 + 4 * n:
        raise ValueError("byte size %d does not match %d parameters" % (size, n))
    prog["form"] = "regular"
    prog["params"] = [round(v, 6) for v in struct.unpack_from(">%df" % n, data, at + 56)]
    return prog, at + 56 + 4 * n


def check(path):
    data = open(path, "rb").read()
    magic, size, fx = struct.unpack_from(">4si4s", data, 0)
    if magic != b"CcnK":
        raise ValueError("no CcnK magic")
    if size != len(data) - 8:
        raise ValueError("byte size %d, file holds %d" % (size, len(data) - 8))
    if fx in (b"FxCk", b"FPCh"):
        prog, end = parse_program(data, 0)
        if end != len(data):
            raise ValueError("program ends at %d of %d" % (end, len(data)))
        return {"kind": "program", **prog}
    (_fmt, fxid, version, count) = struct.unpack_from(">i4sii", data, 12)
    bank = {"kind": "bank", "fxID": fxid.decode("latin-1"), "version": version, "numPrograms": count}
    if fx == b"FBCh":
        (chunk_size,) = struct.unpack_from(">i", data, 156)
        if 160 + chunk_size != len(data):
            raise ValueError("chunk size %d does not fill the file" % chunk_size)
        bank.update(form="chunk", chunkTag=data[160:165].decode("latin-1"))
        return bank
    if fx != b"FxBk":
        raise ValueError("unknown bank magic")
    at, programs = 156, []
    for _ in range(count):
        prog, at = parse_program(data, at)
        programs.append(prog)
    if at != len(data):
        raise ValueError("programs end at %d of %d" % (at, len(data)))
    bank.update(form="regular", programs=programs)
    return bank


def main(argv):
    cmd, out = argv[1], argv[2]
    if cmd == "check":
        print(json.dumps(check(out), sort_keys=True))
        return 0
    a = argv[3:]
    if cmd == "regular-bank":
        data = regular_bank(int(a[0]), a[1], int(a[2]), int(a[3]))
    elif cmd == "regular-program":
        data = regular_program(5, int(a[1]), a[0])
    elif cmd == "chunk-bank":
        data = chunk_bank(a[0] == "1", int(a[1]), int(a[2]))
    elif cmd == "chunk-program":
        data = chunk_program(int(a[0]))
    elif cmd == "pch":
        data = pch(int(a[0]), int(a[1]), len(a) > 2)
    else:
        raise SystemExit("unknown command " + cmd)
    open(out, "wb").write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
