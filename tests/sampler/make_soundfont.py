#!/usr/bin/env python3
"""Writes small SoundFont 2 files field by field with struct, for the reader and import tests.

make_soundfont.py OUT CASE     writes one case (edges, import, sfpk, sf3, bigchunk, badindex, release)
make_soundfont.py --count SF2  prints the preset, instrument and sample header counts of a bank,
                               terminal records included, by walking its RIFF chunks
"""
import math
import struct
import sys


def chunk(cid, data):
    return cid + struct.pack("<I", len(data)) + data


def lst(kind, *chunks):
    return chunk(b"LIST", kind + b"".join(chunks))


def name20(text):
    return text.encode("latin-1")[:20].ljust(20, b"\0")


def phdr(name, preset, bank, bag):
    return name20(name) + struct.pack("<HHHIII", preset, bank, bag, 0, 0, 0)


def bag(gen, mod=0):
    return struct.pack("<HH", gen, mod)


def gen(oper, amount):
    return struct.pack("<Hh", oper, amount)


def gen_range(oper, lo, hi):
    return struct.pack("<HBB", oper, lo, hi)


def inst(name, bag_index):
    return name20(name) + struct.pack("<H", bag_index)


def shdr(name, start, end, loop_start, loop_end, rate=44100, key=60, corr=0, link=0, kind=1):
    return name20(name) + struct.pack("<IIIIIBbHH", start, end, loop_start, loop_end, rate, key, corr, link, kind)


MOD_TERMINAL = b"\0" * 10


def layer(items, record):
    """[(record args..., [[gens...], ...]), ...] -> (records, bag count, bags, gens), closing records added."""
    records, bags, gens = b"", b"", b""
    nbag = ngen = 0
    for *args, zones in items:
        records += record(*args, nbag)
        for zone in zones:
            bags += bag(ngen)
            gens += b"".join(zone)
            ngen += len(zone)
            nbag += 1
    return records, nbag, bags + bag(ngen), gens + gen(0, 0)


def sfbk(info, smpl, pdta, form=b"sfbk", extra_sdta=b""):
    body = form + lst(b"INFO", *info) + lst(b"sdta", chunk(b"smpl", smpl), extra_sdta) + lst(b"pdta", *pdta)
    return chunk(b"RIFF", body)


def points(values):
    return struct.pack("<%dh" % len(values), *values)


def standard_pdta(presets, instruments, samples, phdr_bytes=None, ibag_override=None, inst_override=None):
    ph, pbags, pb, pg = layer(presets, phdr)
    ph += phdr("EOP", 0, 0, pbags)
    irec, ibags, ib, ig = layer(instruments, inst)
    irec += inst("EOI", ibags)
    sh = b"".join(samples) + shdr("EOS", 0, 0, 0, 0)
    return [
        chunk(b"phdr", ph if phdr_bytes is None else phdr_bytes),
        chunk(b"pbag", pb),
        chunk(b"pmod", MOD_TERMINAL),
        chunk(b"pgen", pg),
        chunk(b"inst", irec if inst_override is None else inst_override),
        chunk(b"ibag", ib if ibag_override is None else ibag_override),
        chunk(b"imod", MOD_TERMINAL),
        chunk(b"igen", ig),
        chunk(b"shdr", sh),
    ]


def info(name=b"Pian\0\0", major=2):
    return [chunk(b"ifil", struct.pack("<HH", major, 1)), chunk(b"isng", b"EMU8000\0"), chunk(b"INAM", name)]


def edges(form=b"sfbk", major=2):
    """A 100-point sample ending at the data end, one starting beyond it, a 40-byte phdr."""
    data = points([i * 100 for i in range(100)])
    instruments = [
        ("Inst0", [
            [gen(9, 0), gen(17, -500), gen(34, -12000), gen(53, 0)],
            [gen(17, 500), gen(53, 1)],
            [gen(34, 0)],
        ]),
    ]
    samples = [shdr("Bass/Lo#1", 0, 100, 10, 90, rate=22050, corr=-5), shdr("Late", 150, 160, 151, 159)]
    pdta = standard_pdta([], instruments, samples, phdr_bytes=phdr("Preset0", 0, 0, 0) + b"\0\0")
    return sfbk(info(major=major), data, pdta, form=form, extra_sdta=chunk(b"sm24", b"\x11" * 100))


def import_case():
    """Samples and zones for the generator conversions, loop offsets, global zones and stereo links."""
    gap = [0] * 46
    layout = [("Bass/Lo", 60000, 100, 50000, 1, 0), ("Short", 20100, 100, 20000, 1, 0),
              ("Loop2k", 3000, 100, 2000, 1, 0), ("Right", 100, 10, 90, 2, 4), ("Left", 100, 10, 90, 4, 3),
              ("One", 1, 0, 0, 1, 0)]
    values, samples = [], []
    for name, length, ls, le, kind, link in layout:
        start = len(values)
        values += [(k * 37) % 2000 - 1000 for k in range(length)] + gap
        samples.append(shdr(name, start, start + length, start + ls, start + le, kind=kind, link=link))
    instruments = [
        ("GlobalCopy", [
            [gen(17, -500), gen(48, 1440)],
            [gen(48, 0), gen(53, 0)],
            [gen(17, 100)],
        ]),
        ("Filters", [
            [gen(8, 13500), gen(53, 2)],
            [gen(8, 15000), gen(53, 2)],
            [gen(37, 1440), gen(29, 1440), gen(53, 2)],
            [gen(17, 500), gen(54, 1), gen(53, 2)],
        ]),
        ("Loops", [
            [gen(45, 1), gen(2, -5), gen(53, 0)],
            [gen(45, 1), gen(2, -5), gen(53, 1)],
            # Offsets whose sums pass 32 bits.
            [gen(45, 32767)] * 5 + [gen(4, -32768)] * 3 + [gen(53, 0)],
        ]),
        ("Stereo", [
            [gen(53, 3)],
            [gen(53, 4)],
            [gen(53, 5)],
            [gen(53, 99)],
        ]),
    ]
    presets = [
        ("Drums", 0, 128, [[gen(41, 3)]]),
        ("Pans", 1, 0, [[gen(17, -500)], [gen(41, 0)], [gen(17, 0)]]),
    ]
    return sfbk(info(name=b"Import Bank\0"), points(values), standard_pdta(presets, instruments, samples))


def bigchunk():
    """A pdta sub-chunk that claims far more than the file holds, after two good ones."""
    good = edges()
    at = good.index(b"pmod")
    return good[:at + 4] + struct.pack("<I", 0x7FFFFFF0) + good[at + 8:]


def badindex():
    """Instrument and bag indices far past their arrays."""
    data = points([1000] * 50)
    instruments = [("Wild", [[gen(53, 0)], [gen(53, 7000)]])]
    samples = [shdr("S", 0, 50, 5, 45), shdr("Huge", 10, 0x7FFFFFF0, 20, 0x7FFFFFF0)]
    irec = inst("Wild", 0) + inst("Far", 60000) + inst("EOI", 2)
    ibag = bag(0) + bag(60000) + bag(1)
    presets = [("P", 0, 0, [[gen(41, 0)], [gen(41, 1)]])]
    pdta = standard_pdta(presets, instruments, samples, ibag_override=ibag, inst_override=irec)
    return sfbk(info(), data, pdta)


def release():
    """A steady looped 441 Hz sine played at its own pitch on key 69, releasing over 2 s (1200
    timecents): preset 0 holds it at full level, preset 1 at a 30 dB sustain reached in 0.5 s."""
    length = 4400  # 44 whole periods, the loop
    values = [int(round(16000 * math.sin(2 * math.pi * k / 100.0))) for k in range(length)] + [0] * 46
    zone = [gen(54, 1), gen(58, 69), gen(38, 1200)]
    instruments = [
        ("Full", [zone + [gen(53, 0)]]),
        ("Sustain", [zone + [gen(36, -1200), gen(37, 300), gen(53, 0)]]),
    ]
    presets = [("Full", 0, 0, [[gen(41, 0)]]), ("Sustain", 1, 0, [[gen(41, 1)]])]
    samples = [shdr("Sine441", 0, length, 0, length)]
    return sfbk(info(name=b"Release\0"), points(values), standard_pdta(presets, instruments, samples))


def count(path):
    with open(path, "rb") as f:
        data = f.read()
    sizes = {b"phdr": 38, b"inst": 22, b"shdr": 46}
    found = {}
    riff_end = 8 + struct.unpack_from("<I", data, 4)[0]
    pos = 12
    while pos + 8 <= riff_end:
        cid, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        if cid == b"LIST" and data[pos + 8:pos + 12] == b"pdta":
            sub, end = pos + 12, pos + 8 + size
            while sub + 8 <= end:
                sid, ssize = data[sub:sub + 4], struct.unpack_from("<I", data, sub + 4)[0]
                if sid in sizes:
                    found[sid] = ssize // sizes[sid]
                sub += 8 + ssize
        pos += 8 + size
    print(found[b"phdr"], found[b"inst"], found[b"shdr"])


def main():
    if sys.argv[1] == "--count":
        count(sys.argv[2])
        return
    cases = {
        "edges": edges,
        "import": import_case,
        "sfpk": lambda: edges(form=b"sfpk"),
        "sf3": lambda: edges(major=3),
        "bigchunk": bigchunk,
        "badindex": badindex,
        "release": release,
    }
    with open(sys.argv[1], "wb") as f:
        f.write(cases[sys.argv[2]]())


if __name__ == "__main__":
    main()
