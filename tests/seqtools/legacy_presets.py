"""Writes an older one-file preset store of every tool kind, and beside it the preset files
the conversion must make from it, from the stored layouts alone.

usage: legacy_presets.py <store folder> <expected folder> [<damage>]
damage: "cut" ends the criteria store inside its last record, "huge" claims 10**9 records."""
import os
import random
import struct
import sys

store_dir, expect_dir = sys.argv[1], sys.argv[2]
damage = sys.argv[3] if len(sys.argv) > 3 else ''
rnd = random.Random(11)


def noise(n):
    return bytes(rnd.randrange(256) for _ in range(n))


def name_field(name):
    return bytes([len(name)]) + name.encode() + bytes(64 - len(name))


def safe(name):
    return ''.join('_' if c in '?\\/:*"<>|' else c for c in name)


def criteria(name, tool):
    b = bytearray(noise(2916))
    b[0] = tool
    b[1:66] = name_field(name)
    b[316:320] = struct.pack('<i', 3)
    return bytes(b)


def chords(name):
    b = bytearray(noise(2632))
    b[0:65] = name_field(name)
    b[68:72] = struct.pack('<i', 5)
    return bytes(b)


def plain(size):
    return lambda name: name_field(name) + noise(size - 65)


def steps_block(count):
    return struct.pack('<h5BBII', 3, 1, 2, 3, 4, 5, 0, count, 77) + bytes(16)


def randomizer(name, count):
    block = bytearray(noise(156))
    block[144:156] = bytes(12)
    return name_field(name) + bytes(block) + steps_block(count) + noise(12 * count)


def rhythm(name, count):
    return name_field(name) + steps_block(count) + noise(12 * count)


names = ['First', 'Se/c?o:nd']
kinds = [
    ('EventFilter', 'ElDf', 'envLimit.env', 'ZQRVEVTL', [criteria(names[0], 4), criteria(names[1], 10)]),
    ('Random', 'RnDf', 'envRandomizer.env', 'ZQRVRNDZ', [randomizer(names[0], 2), randomizer(names[1], 0)]),
    ('RhythmQuantize', 'RqEf', 'envRhythm.rhm', 'ZQRVRQUA', [rhythm(names[0], 3), rhythm(names[1], 1)]),
    ('NoteTable', 'NtBf', 'envNoteTable.env', 'ZQRVNTBL', [plain(217)(n) for n in names]),
    ('Chords', 'ChDf', 'envChords.env', 'ZQRVCHRD', [chords(n) for n in names]),
    ('Quantize', 'QtZf', 'envQuantize.env', 'ZQRVQUAN', [plain(128)(n) for n in names]),
    ('Harmony', 'HmYf', 'envHarmony.env', 'ZQRVHMNY', [plain(99)(n) for n in names]),
]
os.makedirs(os.path.join(store_dir, 'Config'), exist_ok=True)
for folder, tag, store, magic, records in kinds:
    extra = folder == 'Random'
    count = len(records)
    body = b''.join(r + (noise(12) if extra else b'') for r in records)
    if folder == 'EventFilter' and damage == 'cut':
        body = body[:-100]
    if folder == 'EventFilter' and damage == 'huge':
        count = 10**9
    with open(os.path.join(store_dir, 'Config', store), 'wb') as f:
        f.write(magic.encode() + b'3.01' + struct.pack('<i', count) + body)
    os.makedirs(os.path.join(expect_dir, folder), exist_ok=True)
    for r in records:
        if folder == 'EventFilter' and damage == 'cut' and r is records[-1]:
            continue
        name = safe(r[2:2 + r[1]].decode()) if folder == 'EventFilter' else safe(r[1:1 + r[0]].decode())
        prefix = str(r[0]) if folder == 'EventFilter' else ''
        with open(os.path.join(expect_dir, folder, prefix + name + '.pst'), 'wb') as f:
            f.write(tag.encode() + r)
