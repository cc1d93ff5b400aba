// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/font.h"

namespace pc::detail {

// Picks the shortest UTF-8 form for the character's code point and writes no null at the end, so
// the caller must go by the returned count.
int cp437_utf8(std::uint8_t ch, char* out) {
  char32_t cp = ch == 0 ? U' ' : cp437_to_unicode(ch);
  if (cp < 0x20 || cp == 0x7F) cp = U' ';
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  // Three bytes carry 4, 6 and 6 bits: U+2588 becomes E2 96 88.
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

}  // namespace pc::detail
