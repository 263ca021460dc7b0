"""Writes a version-1 arrangement theme chunk, field by field as the format lays it out."""
import struct
import sys

COLOUR, BYTE, INT, FONT = "c", "b", "i", "f"
LAYOUT = [COLOUR] * 24 + [BYTE] * 8 + [COLOUR] * 11 + [BYTE] + [COLOUR] * 5 + [BYTE] * 2 + \
    [COLOUR] * 8 + [BYTE] * 2 + [INT] + [BYTE] * 2 + [COLOUR] * 6 + [FONT] * 4


def font(name, size, colour, style):
    raw = name.encode("latin-1")
    # Older untagged form: short string with a length byte, size, colour, style bits.
    return struct.pack("<hB", len(raw) + 1, len(raw)) + raw + struct.pack("<hiB", size, colour, style)


out = bytearray(b"SqTm" + struct.pack("<h", 1))
for n, kind in enumerate(LAYOUT, start=1):
    if kind == COLOUR:
        out += struct.pack("<I", n | (n * 2) << 8 | (n * 3) << 16)
    elif kind == BYTE:
        out += struct.pack("<B", 0)
    elif kind == INT:
        out += struct.pack("<i", 33)
    else:
        out += font("Verdana", 10 + n - 71, 0x102030, 1)
assert len(LAYOUT) == 74
with open(sys.argv[1], "wb") as f:
    f.write(out)
