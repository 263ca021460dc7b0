"""Writes design files in the layouts of older versions, field by field, into the folder
given as the first argument: v100.scd, letters.scd, v147.scd and v150.scd."""
import os
import struct
import sys


def str16(text):
    raw = text.encode("latin-1")
    return struct.pack("<hB", len(raw) + 1, len(raw)) + raw


def long_str(text):
    raw = text.encode("latin-1")
    return struct.pack("<i", len(raw)) + raw


def effective(version):
    # A version field that is not digits, '-' or '.' stands for 1.04.
    return version if all(c in "0123456789-." for c in version) else "1.04"


def design(stored, info, old_presets):
    tag = stored.encode("latin-1")
    version = effective(stored)
    out = b"ZQRVSCDM" + tag + bytes(1000)
    out += struct.pack("<iiiii", 7, 9, 200, 400, 4) + b"\x00" + str16("Bank.pch") + tag
    out += struct.pack("<8i", *range(100, 108)) + b"\x02\x00" + bytes(26)
    if info:
        body = b"SCDINFO" + str16("Ann") + str16("a@b") + str16("web") + str16("Cap")
        body += long_str("Info") if version >= "1.48" else str16("Info")
        body += str16("1.5")
    else:
        body = b"OTHER" + bytes(9)
    out += struct.pack("<i", len(body)) + body
    out += struct.pack("<ii", 0, 0)
    # Old presets: entry i goes to slot i; each has a name, id/double pairs and an extension.
    out += struct.pack("<i", len(old_presets))
    for name in old_presets:
        out += str16(name) + struct.pack("<i", 0) + struct.pack("<i", 0)
    if version < "1.46":
        out += bytes(80) + struct.pack("<i", 3) + b"abc"
    return out


FILES = {
    "v100.scd": design("1.00", True, ["First", "Second"]),
    "letters.scd": design("abcd", True, []),
    "v147.scd": design("1.47", False, ["Only"]),
    "v150.scd": design("1.50", True, []),
}

for name, content in FILES.items():
    with open(os.path.join(sys.argv[1], name), "wb") as f:
        f.write(content)
