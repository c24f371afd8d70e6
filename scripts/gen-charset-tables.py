#!/usr/bin/env python3
"""Writes feed/windows/OwnCharsetTables.inc: the upper halves (0x80 to 0xFF) of the single-byte
charsets that Windows has no code page for, or one that decodes otherwise than iconv does, from
Python's own codecs. Usage: scripts/gen-charset-tables.py"""
import pathlib

# The codec and the name of its table in C++.
CHARSETS = (
    ("ascii", "kAsciiUpper"),           # 20127 strips the high bit instead of refusing it
    ("iso8859_7", "kIso8859_7Upper"),   # 28597 is the 1987 edition, without the euro
    ("iso8859_8", "kIso8859_8Upper"),   # 28598 lacks the direction marks
    ("iso8859_10", "kIso8859_10Upper"),
    ("iso8859_11", "kIso8859_11Upper"), # 874 fills 0x80 to 0x9F with its own signs
    ("iso8859_14", "kIso8859_14Upper"),
    ("iso8859_16", "kIso8859_16Upper"),
    ("koi8_u", "kKoi8UUpper"),          # 21866 is the Belarusian and Ukrainian variant
)


def upper_half(codec):
    points = []
    for byte in range(0x80, 0x100):
        try:
            points.append(ord(bytes([byte]).decode(codec)))
        except UnicodeDecodeError:
            points.append(0)
    return points


def main():
    lines = [
        "// The upper halves (0x80 to 0xFF) of the single-byte charsets that Windows has no code page",
        "// for or decodes otherwise than iconv, written by scripts/gen-charset-tables.py; 0 marks a",
        "// byte the charset leaves undefined.",
    ]
    for codec, name in CHARSETS:
        points = upper_half(codec)
        lines.append("constexpr char16_t %s[128] = {" % name)
        for i in range(0, 128, 8):
            lines.append("    " + ", ".join("0x%04X" % p for p in points[i:i + 8]) + ",")
        lines.append("};")
    target = pathlib.Path(__file__).resolve().parent.parent / "feed/windows/OwnCharsetTables.inc"
    target.write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
