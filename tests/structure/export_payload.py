"""Takes the design back out of an exported plug-in library, independently of the studio.

Usage: export_payload.py LIBRARY IMAGE_SIZE S0 S1 S2 S3 OUT
Checks size = image + N + 4, subtracts the four scramble steps, inflates every chunk of the
container and writes the inflated payload to OUT. Exit 1 on any mismatch.
"""
import struct
import sys
import zlib


def main():
    library, image_size, *steps, out = sys.argv[1:]
    image_size = int(image_size)
    steps = [int(s) for s in steps]
    data = open(library, "rb").read()
    (n,) = struct.unpack("<i", data[-4:])
    if n <= 0 or len(data) != image_size + n + 4:
        print("size mismatch", len(data), image_size, n)
        return 1
    tail = bytes((b - steps[i % 4]) % 256 for i, b in enumerate(data[image_size:image_size + n]))
    (total,) = struct.unpack("<i", tail[:4])
    if total != n - 4:
        print("container total", total, "of", n - 4)
        return 1
    at, payload = 4, b""
    while at < len(tail):
        (size,) = struct.unpack("<i", tail[at:at + 4])
        payload += zlib.decompress(tail[at + 4:at + 4 + size])
        at += 4 + size
    open(out, "wb").write(payload)
    return 0


if __name__ == "__main__":
    sys.exit(main())
