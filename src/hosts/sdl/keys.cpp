// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/sdl/keys.h"

#include "pc/font.h"

namespace pc::sdl {
namespace {

// One UTF-8 sequence from `s`; advances `s`. Malformed bytes give U+FFFD.
char32_t next_code_point(const unsigned char*& s) {
  const unsigned char c = *s++;
  if (c < 0x80) return c;
  int more = 0;
  char32_t cp = 0;
  if ((c & 0xE0) == 0xC0) { more = 1; cp = c & 0x1F; }
  else if ((c & 0xF0) == 0xE0) { more = 2; cp = c & 0x0F; }
  else if ((c & 0xF8) == 0xF0) { more = 3; cp = c & 0x07; }
  else return 0xFFFD;
  // The string's closing zero is no continuation byte, so a sequence cut short ends here and `s`
  // never runs past the end. The byte that did not fit stays unread and begins the next sequence.
  for (int i = 0; i < more; ++i) {
    if ((*s & 0xC0) != 0x80) return 0xFFFD;
    // Each further byte adds six bits: C3 A9 starts with 3 and becomes (3 << 6) | 0x29 = 0xE9.
    cp = (cp << 6) | (*s++ & 0x3F);
  }
  return cp;
}

// The code page 437 byte for a character, or -1.
int cp437_byte(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<int>(cp);
  // Control characters and 0x7F have no byte here, so map_text drops them, line ends included.
  if (cp < 0x80) return -1;
  for (int b = 0x80; b <= 0xFF; ++b)
    if (pc::detail::cp437_to_unicode(static_cast<std::uint8_t>(b)) == cp) return b;
  return -1;
}

// A key code that is a character (not a key without one, such as an arrow) is the label.
char32_t label_char(SDL_Keycode k) {
  // SDL sets this bit in the codes of keys that have no character; 0 then stands for no label.
  if (k <= 0 || (k & SDLK_SCANCODE_MASK)) return 0;
  return static_cast<char32_t>(k);
}

}  // namespace

unsigned pc_modifiers(std::uint16_t m) {
  unsigned mods = 0;
  if (m & KMOD_SHIFT) mods |= pc::detail::mod_shift;
  if (m & KMOD_CTRL) mods |= pc::detail::mod_ctrl;
  if (m & (KMOD_ALT | KMOD_MODE)) mods |= pc::detail::mod_alt;  // AltGr is the right Alt
  if (m & KMOD_CAPS) mods |= pc::detail::mod_caps_lock;
  if (m & KMOD_NUM) mods |= pc::detail::mod_num_lock;
  return mods;
}

key_list map_key_down(SDL_Scancode place, SDL_Keycode label, std::uint16_t sdl_mod,
                      bool digits_on_shift) {
  char32_t c = label_char(label);
  // SDL numbers the row 1 to 9 and then 0, so this range is exactly those ten keys. Shift is not
  // looked at here: the caller decides when the digit label must give way.
  if (place >= SDL_SCANCODE_1 && place <= SDL_SCANCODE_0 && digits_on_shift) c = pc::detail::label_not_a_digit;
  return pc::detail::labelled_key(static_cast<int>(place), c, pc_modifiers(sdl_mod));
}

bool is_break_chord(SDL_Scancode place, SDL_Keycode label, std::uint16_t sdl_mod) {
  return pc::detail::is_labelled_break_chord(static_cast<int>(place), label_char(label),
                                             pc_modifiers(sdl_mod));
}

key_list map_key_down(SDL_Scancode place, std::uint16_t sdl_mod) {
  return map_key_down(place, SDL_GetKeyFromScancode(place), sdl_mod);
}

bool is_break_chord(SDL_Scancode place, std::uint16_t sdl_mod) {
  return is_break_chord(place, SDL_GetKeyFromScancode(place), sdl_mod);
}

key_list map_text(const char* utf8) {
  key_list list;
  const auto* s = reinterpret_cast<const unsigned char*>(utf8);
  // Four keys at most: text beyond them is left unread. A character without a byte takes no place
  // in the list.
  while (*s && list.count < 4) {
    const int b = cp437_byte(next_code_point(s));
    if (b >= 0) list.keys[list.count++] = key_code{false, static_cast<std::uint8_t>(b)};
  }
  return list;
}

}  // namespace pc::sdl
