#!/usr/bin/env python3
"""Writes one .ico holding every PNG given, each as its own size: python3 make-ico.py OUT PNG..."""
import struct
import sys


def png_size(data):
    # The IHDR chunk follows the 8-byte signature and its own length and type.
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("make-ico: not a PNG")
    return struct.unpack(">II", data[16:24])


def main():
    out, pngs = sys.argv[1], sys.argv[2:]
    images = sorted((png_size(data), data) for data in (open(p, "rb").read() for p in pngs))
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, bodies = b"", b""
    for (width, height), data in images:
        # 256 is written as 0, the format's byte having no room for it.
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32,
                               len(data), offset + len(bodies))
        bodies += data
    with open(out, "wb") as ico:
        ico.write(header + entries + bodies)


main()
