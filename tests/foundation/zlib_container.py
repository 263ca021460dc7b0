"""Independent reader and writer of the chunked zlib container, using Python's zlib.

  zlib_container.py decode CONTAINER OUTPUT   checks every chunk and writes the content
  zlib_container.py encode INPUT CONTAINER    writes a container of INPUT
"""
import struct
import sys
import zlib

PIECE = 65536


def decode(data):
    (total,) = struct.unpack_from("<I", data, 0)
    if total != len(data) - 4:
        sys.exit("total %d does not match %d bytes after it" % (total, len(data) - 4))
    pos, out = 4, bytearray()
    while pos < len(data):
        (length,) = struct.unpack_from("<I", data, pos)
        chunk = data[pos + 4 : pos + 4 + length]
        if len(chunk) != length:
            sys.exit("chunk at %d is truncated" % pos)
        d = zlib.decompressobj()
        piece = d.decompress(chunk)
        if not d.eof or d.unused_data:
            sys.exit("chunk at %d is not exactly one zlib stream" % pos)
        if chunk[0] != 0x78 or chunk[1] != 0xDA:
            sys.exit("chunk at %d is not compressed at level 9" % pos)
        if len(piece) != PIECE and pos + 4 + length != len(data):
            sys.exit("chunk at %d holds %d bytes, not a full piece" % (pos, len(piece)))
        out += piece
        pos += 4 + length
    return bytes(out)


def encode(data):
    chunks = b""
    for i in range(0, len(data), PIECE):
        c = zlib.compress(data[i : i + PIECE], 9)
        chunks += struct.pack("<I", len(c)) + c
    return struct.pack("<I", len(chunks)) + chunks


def main():
    mode, src, dst = sys.argv[1:4]
    with open(src, "rb") as f:
        data = f.read()
    result = decode(data) if mode == "decode" else encode(data)
    with open(dst, "wb") as f:
        f.write(result)


main()
