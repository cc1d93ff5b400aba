// SPDX-License-Identifier: GPL-2.0-or-later
// Code page 437 glyphs, one byte per glyph row, bit 7 the leftmost pixel.
#pragma once

#include <cstdint>

namespace pc::detail {

extern const std::uint8_t font_8x8[256][8];    // graphics text, sizes 1 to 6
extern const std::uint8_t font_8x14[256][14];  // console cells at 350 rows
extern const std::uint8_t font_8x16[256][16];  // console cells at 480 rows

// The Unicode character of a code page 437 byte, for the terminal.
char32_t cp437_to_unicode(std::uint8_t ch);
// The UTF-8 bytes of one code page 437 character as a text screen shows it, into `out`
// (4 bytes room); returns the count. The null character and controls show as a blank.
int cp437_utf8(std::uint8_t ch, char* out);

}  // namespace pc::detail
