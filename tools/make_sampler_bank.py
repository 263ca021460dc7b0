#!/usr/bin/python3
"""Writes the built-in sampler bank in the earlier bank format, from samples it synthesizes.

Usage: make_sampler_bank.py OUT [--version V] [--oddities]
The version picks the body form: below 1.50 one zlib stream, 1.50 chunked blocks, from 1.51
plain. --oddities stores the out-of-range zone values old files held (for the reader's tests).
Standard library only, so the build can run it with any python3.
"""
import math
import struct
import sys
import zlib

RATE = 22050


def short_str(text, field):
    b = text.encode('latin-1')[:field - 1]
    return bytes([len(b)]) + b.ljust(field - 1, b'\0')


def skip_block(payload=b''):
    return struct.pack('<I', len(payload)) + payload


def rim_click():
    n = 900
    return [int(20000 * math.exp(-i / 60.0) * math.sin(2 * math.pi * 1700 * i / RATE)) for i in range(n)]


def saw(note, n=2205):
    period = RATE / (440.0 * 2 ** ((note - 69) / 12.0))
    return [int(12000 * (2 * ((i / period) % 1.0) - 1)) for i in range(n)]


SAMPLES = [  # name, id, root key, loop mode, values (stored unsorted; the reader sorts)
    ('SAWBASS 5', 12, 48, 1, saw(48)),
    ('Rim Shot', 7, 60, 0, rim_click()),
    ('SAWBASS 4', 3, 36, 1, saw(36)),
]
INSTRUMENTS = [  # name, [(sample id, key low, key high, release ms)]
    ('Saw Bass', [(3, 0, 47, 5), (12, 48, 127, 5)]),
    ('Saw Bass w/rel', [(3, 0, 47, 400), (12, 48, 127, 400)]),
    ('Saw Bass', [(12, 0, 127, 5)]),
    ('Click', [(7, 0, 127, 50)]),
]


def sample_entry(name, sid, root, loop, values, version):
    rec = bytearray(116)
    rec[0] = loop
    struct.pack_into('<III', rec, 4, 0, len(values) - 1, len(values))
    rec[16] = root
    rec[17:50] = short_str(name, 33)
    struct.pack_into('<h', rec, 82, sid)
    struct.pack_into('<f', rec, 88, 1 / 32768)
    data_size = len(values) * 2
    wave = (b'RIFF' + struct.pack('<I', data_size + 36) + b'WAVEfmt ' +
            struct.pack('<IHHIIHH', 16, 1, 1, RATE, RATE * 2, 2, 16) + b'data' + struct.pack('<I', data_size))
    if version >= '1.51':
        data = struct.pack('<%dh' % len(values), *values)
    else:
        data = struct.pack('<%df' % len(values), *[v / 10000.0 for v in values])
    return bytes(rec) + wave + data


def zone_record(name, sid, low, high, release, odd):
    r = bytearray(804)
    struct.pack_into('<f', r, 0, 0.8 if odd.get('volume') else 1.0)
    struct.pack_into('<f', r, 16, 0.5)
    r[44] = (low if not odd.get('key') else -1) & 0xff
    r[45] = high
    struct.pack_into('<i', r, 56, 2)         # Env1Attack
    struct.pack_into('<i', r, 60, 10)        # Env1Decay
    struct.pack_into('<f', r, 80, 1.0)       # Env1Sustain
    struct.pack_into('<i', r, 84, release)
    r[88] = 5                                # SustainOn, any non-zero
    r[89] = 1 if odd.get('env2') else 0
    struct.pack_into('<i', r, 92, 50 if odd.get('env2') else 1)
    struct.pack_into('<f', r, 116, 0.3 if odd.get('env2') else 1.0)
    struct.pack_into('<f', r, 128, 20000.0)
    r[476:542] = short_str(name, 66)
    struct.pack_into('<h', r, 542, sid)
    r[589] = 60
    struct.pack_into('<h', r, 600, odd.get('scale_tune', 100))
    r[632] = 1
    struct.pack_into('<f', r, 636, 1 / 32768)
    return bytes(r)


def body(version, oddities):
    header = bytearray(352)
    header[0:8] = b'BANKKNAB'
    header[8:12] = version.encode()
    header[12:77] = short_str('VORNInternal', 65)
    header[77:142] = short_str('built-in bank', 65)
    header[142:207] = short_str('halcyona', 65)
    struct.pack_into('<h', header, 208, len(SAMPLES))
    struct.pack_into('<h', header, 216, len(INSTRUMENTS))
    out = bytes(header) + skip_block(b'spare')
    for s in SAMPLES:
        out += sample_entry(*s, version)
    for number, (name, zones) in enumerate(INSTRUMENTS):
        out += bytes([number]) + short_str(name, 48) + bytes([1]) + bytes(804) + skip_block(b'x')
        out += struct.pack('<h', len(zones))
        for k, (sid, low, high, release) in enumerate(zones):
            odd = {}
            if oddities and number == 0:
                odd = {'key': k == 0, 'scale_tune': 1500 if k == 0 else -5}
            if oddities and number == 1 and k == 0:
                odd = {'volume': True, 'env2': True}
            out += zone_record(name if len(zones) == 1 else '%s %d' % (name, k), sid, low, high, release, odd)
            out += skip_block()
    return out + skip_block(b'end')


def container(version, oddities=False):
    b = body(version, oddities)
    head = b'ZQRVSBNK' + version.encode()
    if version >= '1.51':
        return head + b
    if version < '1.50':
        packed = zlib.compress(b)
        return head + struct.pack('<I', len(packed)) + packed
    blocks = b''
    for at in range(0, len(b), 4096):
        packed = zlib.compress(b[at:at + 4096])
        blocks += struct.pack('<I', len(packed)) + packed
    return head + struct.pack('<I', len(blocks)) + blocks


def main(argv):
    out = argv[1]
    version = argv[argv.index('--version') + 1] if '--version' in argv else '1.70'
    with open(out, 'wb') as f:
        f.write(container(version, '--oddities' in argv))


if __name__ == '__main__':
    main(sys.argv)
