#!/usr/bin/python3
"""Writes clip composer files with struct, field by field, as the composer's readers expect:
parts.ccm (a marked part and a default part), v1.ccm .. v10.ccm (one marked part in the layout
of that chunk version) with expect_v1.ccm .. expect_v10.ccm (the same part as a version 10
chunk, fields the older version lacks at their defaults), and groove.cgv."""

import os
import struct
import sys

# (name, struct format, default, first chunk version) in file order of a version 10 chunk.
PART = [
    ("TieChance", "B", 0, 1), ("ChordChance", "B", 100, 1), ("OffChance", "B", 0, 1),
    ("VelocityRange", "b", 0, 1), ("RootKey", "b", 60, 1), ("Velocity", "b", 100, 1),
    ("KeyRange", "b", 12, 1), ("Chord", "h", 0, 1), ("StepCount", "i", 16, 1),
    ("Diatonic", "?", True, 1), ("DiatonicChance", "B", 100, 1), ("StepLength", "B", 5, 1),
    ("LengthRange", "B", 40, 2), ("LengthPercent", "B", 50, 2),
    ("AllowOverlap", "?", False, 3),
    ("FollowFromStep", "h", 0, 5), ("FollowForSteps", "h", 16, 5), ("FollowChance", "B", 0, 5),
    ("FollowPitchChance", "B", 100, 5), ("FollowCCChance", "B", 50, 5),
    ("FollowVelocityChance", "B", 100, 5), ("FollowOffTieChance", "B", 100, 5),
    ("FollowLengthChance", "B", 100, 5), ("FollowAll", "?", True, 5),
    ("FollowSkip", "h", 0, 6),
    ("FollowHumanizeChance", "B", 80, 8), ("HumanizeAmount", "B", 10, 8), ("HumanizeChance", "B", 0, 8),
    ("HumanizeMode", "B", 0, 8),
    ("FollowStrumChance", "B", 100, 9), ("StrumChord", "B", 0, 9), ("StrumChance", "B", 100, 9),
    ("StrumItems", "B", 2, 9), ("StrumItemsRange", "B", 0, 9), ("StrumSpacing", "h", 0, 9),
    ("StrumSpacingRange", "h", 2, 9),
    ("StrumDiatonicChance", "B", 100, 10), ("StrumDownChance", "B", 0, 10),
]
SLOT = [
    ("Chance", "B", 100, 4), ("Kind", "B", 0, 4), ("Mode", "B", 0, 4), ("StepMode", "B", 1, 4),
    ("Number", "h", 0, 4), ("Center", "h", 0, 4), ("Max", "h", 50, 4), ("Min", "h", -50, 4),
    ("ModChance", "B", 0, 4), ("ModSpeed", "h", 50, 4), ("ModKind", "B", 0, 4), ("ModPhase", "B", 0, 4),
    ("ResetToCenter", "?", True, 4), ("AllowOffs", "?", False, 4), ("LengthAmount", "B", 30, 4),
    ("LengthRange", "B", 70, 4), ("ModSpeedRange", "B", 100, 7),
]


def fields():
    """Every field of a chunk in file order: the part's, then six slots."""
    out = list(PART)
    for _ in range(6):
        out += SLOT
    return out


def marker(k, fmt, default):
    """A value unlike the default: field k of the file order."""
    if fmt == "?":
        return not default
    if fmt == "b":
        return 101 + k % 27
    return 101 + k % 90


def chunk(version, values):
    body = b"".join(struct.pack("<" + f[1], v) for f, v in zip(fields(), values)
                    if f[3] <= version)
    return b"CPrt" + struct.pack("<h", version) + body


def part_list(chunks):
    return b"Prts" + struct.pack("<hi", 1, len(chunks)) + b"".join(chunks)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    all_fields = fields()
    marked = [marker(k, f[1], f[2]) for k, f in enumerate(all_fields)]
    defaults = [f[2] for f in all_fields]

    def write(name, data):
        with open(os.path.join(out, name), "wb") as fh:
            fh.write(data)

    write("parts.ccm", part_list([chunk(10, marked), chunk(10, defaults)]))
    for v in range(1, 11):
        write("v%d.ccm" % v, part_list([chunk(v, marked)]))
        kept = [m if f[3] <= v else d for f, m, d in zip(all_fields, marked, defaults)]
        write("expect_v%d.ccm" % v, part_list([chunk(10, kept)]))

    entries = [(False, True, 0.5, -0.125, 100, 7), (True, False, 1.25, 0.0, 0, -12),
               (False, False, 0.75, 0.25, 127, 0)]
    groove = b"CGrv" + struct.pack("<hi", 1, len(entries))
    for e in entries:
        groove += struct.pack("<??ffhh", *e)
    write("groove.cgv", groove)


if __name__ == "__main__":
    main()
