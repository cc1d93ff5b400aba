// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/sdl/keys.h"

#include "platform/common/font.h"

namespace pc::sdl {
namespace {

key_list one(bool extended, int value) {
  key_list list;
  list.count = 1;
  list.keys[0] = key_code{extended, static_cast<std::uint8_t>(value)};
  return list;
}

// Function keys: plain, with Shift, with Ctrl, with Alt, as the PC BIOS numbers them.
int function_key_scan(int n, std::uint16_t mod) {  // n = 1..12
  if (n <= 10) {
    if (mod & KMOD_ALT) return 104 + n - 1;
    if (mod & KMOD_CTRL) return 94 + n - 1;
    if (mod & KMOD_SHIFT) return 84 + n - 1;
    return 59 + n - 1;
  }
  const int k = n - 11;  // 0 for F11, 1 for F12
  if (mod & KMOD_ALT) return 139 + k;
  if (mod & KMOD_CTRL) return 137 + k;
  if (mod & KMOD_SHIFT) return 135 + k;
  return 133 + k;
}

// The grey block and the arrows: the scan code, or 0 when `sym` is none of them.
int navigation_scan(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_UP: return 72;
    case SDLK_LEFT: return 75;
    case SDLK_RIGHT: return 77;
    case SDLK_DOWN: return 80;
    case SDLK_HOME: return 71;
    case SDLK_PAGEUP: return 73;
    case SDLK_END: return 79;
    case SDLK_PAGEDOWN: return 81;
    case SDLK_INSERT: return 82;
    case SDLK_DELETE: return 83;
    default: return 0;
  }
}

// The keypad with Num Lock off doubles as the grey block.
int keypad_scan(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_KP_7: return 71;
    case SDLK_KP_8: return 72;
    case SDLK_KP_9: return 73;
    case SDLK_KP_4: return 75;
    case SDLK_KP_6: return 77;
    case SDLK_KP_1: return 79;
    case SDLK_KP_2: return 80;
    case SDLK_KP_3: return 81;
    case SDLK_KP_0: return 82;
    case SDLK_KP_PERIOD: return 83;
    default: return 0;
  }
}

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
  for (int i = 0; i < more; ++i) {
    if ((*s & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (*s++ & 0x3F);
  }
  return cp;
}

// The code page 437 byte for a character, or -1.
int cp437_byte(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<int>(cp);
  if (cp < 0x80) return -1;
  for (int b = 0x80; b <= 0xFF; ++b)
    if (pc::detail::cp437_to_unicode(static_cast<std::uint8_t>(b)) == cp) return b;
  return -1;
}

}  // namespace

key_list map_key_down(SDL_Keycode sym, std::uint16_t mod) {
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  switch (sym) {
    case SDLK_ESCAPE: return one(false, 27);
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return one(false, ctrl ? 10 : 13);
    case SDLK_BACKSPACE: return one(false, ctrl ? 127 : 8);
    case SDLK_TAB: return (mod & KMOD_SHIFT) ? one(true, 15) : one(false, 9);
    case SDLK_PAUSE: return ctrl ? one(true, 0) : key_list{};  // Ctrl-Break leaves a 0000h key
    default: break;
  }
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return one(true, function_key_scan(sym - SDLK_F1 + 1, mod));
  if (const int scan = navigation_scan(sym)) return one(true, scan);
  if ((mod & KMOD_NUM) == 0)
    if (const int scan = keypad_scan(sym)) return one(true, scan);
  // Ctrl+letter types the control character; the window sends no text for it.
  // AltGr shows as Ctrl+Alt on some layouts and does type text, so Alt excludes it.
  if (ctrl && !alt && sym >= SDLK_a && sym <= SDLK_z) return one(false, sym - SDLK_a + 1);
  return {};
}

key_list map_text(const char* utf8) {
  key_list list;
  const auto* s = reinterpret_cast<const unsigned char*>(utf8);
  while (*s && list.count < 4) {
    const int b = cp437_byte(next_code_point(s));
    if (b >= 0) list.keys[list.count++] = key_code{false, static_cast<std::uint8_t>(b)};
  }
  return list;
}

bool is_break_chord(SDL_Keycode sym, std::uint16_t mod) {
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  return ctrl && (sym == SDLK_PAUSE || (sym == SDLK_c && !alt));
}

bool key_push(key_buffer& buffer, key_code key) {
  if (buffer.count >= key_buffer_size) return false;
  buffer.keys[(buffer.head + buffer.count) % key_buffer_size] = key;
  ++buffer.count;
  return true;
}

bool key_waiting(const key_buffer& buffer) { return buffer.pending_scan >= 0 || buffer.count > 0; }

int key_pop_byte(key_buffer& buffer) {
  if (buffer.pending_scan >= 0) {
    const int scan = buffer.pending_scan;
    buffer.pending_scan = -1;
    return scan;
  }
  if (buffer.count == 0) return 0;
  const key_code key = buffer.keys[buffer.head];
  buffer.head = (buffer.head + 1) % key_buffer_size;
  --buffer.count;
  if (key.extended) {
    buffer.pending_scan = key.value;
    return 0;
  }
  return key.value;
}

void key_clear(key_buffer& buffer) { buffer = key_buffer{}; }

void typematic_press(typematic& t, int scancode, const key_list& keys, std::uint64_t now_us) {
  t.held = true;
  t.scancode = scancode;
  t.keys = keys;
  t.next_us = now_us + typematic_delay_us;
}

void typematic_text(typematic& t, const key_list& keys) {
  if (t.held && t.keys.count == 0 && keys.count == 1) t.keys = keys;
}

void typematic_release(typematic& t, int scancode) {
  if (t.held && t.scancode == scancode) t.held = false;
}

int typematic_due(typematic& t, std::uint64_t now_us) {
  if (!t.held || now_us < t.next_us) return 0;
  const std::uint64_t n = (now_us - t.next_us) / typematic_period_us + 1;
  t.next_us += n * typematic_period_us;
  // After a long stall the buffer is full long before this many; don't loop over them.
  return n > key_buffer_size ? key_buffer_size : static_cast<int>(n);
}

}  // namespace pc::sdl
