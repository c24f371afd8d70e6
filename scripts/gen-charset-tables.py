#!/usr/bin/env python3
"""Writes feed/windows/Iso8859Tables.inc: the upper halves of the ISO 8859 charsets that Windows
has no code page for, from Python's own codecs. Usage: scripts/gen-charset-tables.py"""
import pathlib

PARTS = (10, 14, 16)


def upper_half(part):
    points = []
    for byte in range(0xA0, 0x100):
        try:
            points.append(ord(bytes([byte]).decode("iso8859_%d" % part)))
        except UnicodeDecodeError:
            points.append(0)
    return points


def main():
    lines = [
        "// The upper halves (0xA0 to 0xFF) of the ISO 8859 charsets that Windows has no code page",
        "// for, written by scripts/gen-charset-tables.py; 0 marks a byte the charset leaves",
        "// undefined.",
    ]
    for part in PARTS:
        points = upper_half(part)
        lines.append("constexpr char16_t kIso8859_%dUpper[96] = {" % part)
        for i in range(0, 96, 8):
            lines.append("    " + ", ".join("0x%04X" % p for p in points[i:i + 8]) + ",")
        lines.append("};")
    target = pathlib.Path(__file__).resolve().parent.parent / "feed/windows/Iso8859Tables.inc"
    target.write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
