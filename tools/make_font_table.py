#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Writes src/pc/font_cp437.cpp: the 8x8, 8x14 and 8x16 glyphs of all 256
code page 437 characters, and the CP437 -> Unicode table for the terminal.

The glyphs come from Debian's console fonts, so the game reads no font file at run time:
  /usr/share/consolefonts/Uni2-VGA8.psf.gz   (package console-setup-linux)
  /usr/share/consolefonts/Uni2-VGA14.psf.gz  (package console-setup-linux)
  /usr/share/consolefonts/default8x16.psf.gz (package console-data)
Install them with: apt-get install console-setup-linux console-data

Each font is PSF (version 1 or 2) with a Unicode table: every CP437 byte is mapped to its
Unicode character below and the glyph is found through that table. Re-run at will:
  python3 tools/make_font_table.py
"""

import gzip
import os
import struct
import sys

FONTS = [
    ("font_8x8", 8, "/usr/share/consolefonts/Uni2-VGA8.psf.gz"),
    ("font_8x14", 14, "/usr/share/consolefonts/Uni2-VGA14.psf.gz"),
    ("font_8x16", 16, "/usr/share/consolefonts/default8x16.psf.gz"),
]

# Code page 437 as the PC shows it: 0x00-0x1F and 0x7F are picture symbols, not controls.
CP437 = (
    "\u0000☺☻♥♦♣♠•◘○◙♂♀♪♫☼"
    "►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
    " !\"#$%&'()*+,-./"
    "0123456789:;<=>?"
    "@ABCDEFGHIJKLMNO"
    "PQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmno"
    "pqrstuvwxyz{|}~⌂"
    "ÇüéâäàåçêëèïîìÄÅ"
    "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    "áíóúñÑªº¿⌐¬½¼¡«»"
    "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    "αßΓπΣσµτΦΘΩδ∞φε∩"
    "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0"
)
assert len(CP437) == 256

# Where a font lists the look-alike under another code point.
ALTERNATIVES = {
    "ß": "β", "µ": "μ", "Ω": "Ω", "∙": "·", "·": "∙", "\u00a0": " ",
    "ε": "∈", "Σ": "∑", "►": "▶", "◄": "◀",
}

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "src", "pc", "font_cp437.cpp")


def read_psf(path):
    """Returns (glyph bitmaps as lists of row bytes, {code point: glyph index})."""
    data = gzip.open(path, "rb").read()
    if data[:2] == b"\x36\x04":  # version 1
        mode, height = data[2], data[3]
        count = 512 if mode & 1 else 256
        width, row_bytes, offset = 8, 1, 4
        has_table = bool(mode & 6)
        glyph_bytes = height
    elif data[:4] == b"\x72\xb5\x4a\x86":  # version 2
        _, offset, flags, count, glyph_bytes, height, width = struct.unpack_from("<7I", data, 4)
        row_bytes = (width + 7) // 8
        has_table = bool(flags & 1)
    else:
        sys.exit(f"{path}: not a PSF font")
    if width != 8 or row_bytes != 1:
        sys.exit(f"{path}: glyphs are {width} pixels wide, want 8")
    glyphs = [list(data[offset + i * glyph_bytes: offset + i * glyph_bytes + height])
              for i in range(count)]
    table = {}
    if not has_table:
        sys.exit(f"{path}: no Unicode table")
    pos = offset + count * glyph_bytes
    if data[:2] == b"\x36\x04":
        for index in range(count):
            in_sequence = False
            while True:
                (u,) = struct.unpack_from("<H", data, pos)
                pos += 2
                if u == 0xFFFF:
                    break
                if u == 0xFFFE:
                    in_sequence = True  # combining sequences: not single characters
                elif not in_sequence:
                    table.setdefault(u, index)
    else:
        for index in range(count):
            end = data.index(b"\xff", pos)
            entry = data[pos:end]
            pos = end + 1
            single = entry.split(b"\xfe")[0]
            for ch in single.decode("utf-8"):
                table.setdefault(ord(ch), index)
    return glyphs, height, table


def shrink(glyph16, rows):
    """A glyph the smaller fonts lack, made from the 8x16 one: 14 rows drop the top and
    bottom row (blank in these glyphs), 8 rows join each pair of rows."""
    if rows == 14:
        return glyph16[1:15]
    return [glyph16[2 * i] | glyph16[2 * i + 1] for i in range(8)]


def glyphs_for(path, want_height, full16=None):
    glyphs, height, table = read_psf(path)
    if height != want_height:
        sys.exit(f"{path}: glyphs are {height} rows high, want {want_height}")
    out = []
    derived = []
    for code, ch in enumerate(CP437):
        if code == 0:
            out.append([0] * height)  # character 0 is blank
            continue
        index = table.get(ord(ch))
        if index is None and ch in ALTERNATIVES:
            index = table.get(ord(ALTERNATIVES[ch]))
        if index is None and full16 is not None:
            out.append(shrink(full16[code], height))
            derived.append(f"0x{code:02X}")
            continue
        if index is None:
            sys.exit(f"{path}: no glyph for 0x{code:02X} U+{ord(ch):04X}")
        out.append(glyphs[index])
    if derived:
        print(f"{os.path.basename(path)}: made from the 8x16 glyphs: {' '.join(derived)}")
    return out


def check(name, table):
    """The glyphs the game draws must be there and look right."""
    def blank(code):
        return not any(table[code])
    for code in [5, 0xB0, 0xB1, 0xB2] + list(range(ord("A"), ord("Z") + 1)) + \
            list(range(ord("0"), ord("9") + 1)) + list(range(ord("a"), ord("z") + 1)):
        if blank(code):
            sys.exit(f"{name}: glyph 0x{code:02X} is blank")
    if not blank(0) or not blank(ord(" ")):
        sys.exit(f"{name}: character 0 or space is not blank")
    # Shades: more set pixels from light to dark, and the full block is full.
    ink = [sum(bin(r).count("1") for r in table[c]) for c in (0xB0, 0xB1, 0xB2, 0xDB)]
    if not ink[0] < ink[1] < ink[2] < ink[3] or ink[3] != 8 * len(table[0xDB]):
        sys.exit(f"{name}: shades come out wrong: {ink}")


def emit(name, rows, table):
    lines = [f"const std::uint8_t {name}[256][{rows}] = {{"]
    for code, glyph in enumerate(table):
        body = ", ".join(f"0x{b:02X}" for b in glyph)
        ch = CP437[code]
        label = f"U+{ord(ch):04X}"
        lines.append(f"    {{{body}}},  // 0x{code:02X} {label}")
    lines.append("};")
    return "\n".join(lines)


def main():
    parts = []
    full16 = glyphs_for(FONTS[2][2], 16)
    for name, rows, path in FONTS:
        table = full16 if rows == 16 else glyphs_for(path, rows, full16)
        check(name, table)
        parts.append(emit(name, rows, table))
    uni = []
    for i in range(0, 256, 8):
        uni.append("    " + ", ".join(f"0x{ord(c):04X}" for c in CP437[i:i + 8]) + ",")
    text = (
        "// SPDX-License-Identifier: GPL-2.0-or-later\n"
        "// GENERATED by tools/make_font_table.py from Debian's console fonts; do not edit.\n"
        "// Licence of the glyphs: FONT-LICENSE.txt beside this file.\n"
        "#include \"pc/font.h\"\n\n"
        "namespace pc::detail {\n\n"
        + "\n\n".join(parts)
        + "\n\nnamespace {\nconstexpr char32_t unicode_of[256] = {\n"
        + "\n".join(uni)
        + "\n};\n}  // namespace\n\n"
        "char32_t cp437_to_unicode(std::uint8_t ch) { return unicode_of[ch]; }\n\n"
        "}  // namespace pc::detail\n"
    )
    with open(OUT, "w", encoding="ascii") as f:
        f.write(text)
    print(f"wrote {os.path.normpath(OUT)}")


if __name__ == "__main__":
    main()
