// SPDX-License-Identifier: GPL-2.0-or-later
// The keyboard as a PC's: SDL key events turned into the bytes getch gives, a buffer of
// 15 keys and the typematic repeat of a held key. Pure code, no SDL calls, so it can be
// tested without a display.
#pragma once

#include <SDL2/SDL_keycode.h>

#include <cstdint>

namespace pc::sdl {

// One key of the buffer: a plain byte, or 0 and a scan code (an extended key).
struct key_code {
  bool extended = false;
  std::uint8_t value = 0;  // the byte, or the scan code of an extended key
};

// What one event gives: up to four keys (a text event may carry several characters).
struct key_list {
  int count = 0;
  key_code keys[4];
};

// A key press that types no text: Escape, Enter, Backspace, Tab, arrows, function keys,
// the keypad without Num Lock, Ctrl+letter. Printable keys give nothing here, they come
// as text. `mod` is SDL's modifier state.
key_list map_key_down(SDL_Keycode sym, std::uint16_t mod);
// Text as the keyboard layout typed it (UTF-8): one key per character, code page 437
// bytes; characters that code page lacks are dropped.
key_list map_text(const char* utf8);

// Ctrl-Break and Ctrl+C are noticed on key down, apart from the keys they put in the buffer.
bool is_break_chord(SDL_Keycode sym, std::uint16_t mod);

// The BIOS buffer: 15 keys; a key arriving when it is full is dropped.
constexpr int key_buffer_size = 15;
struct key_buffer {
  key_code keys[key_buffer_size];
  int head = 0;
  int count = 0;
  int pending_scan = -1;  // the second byte of an extended key read half
};
// False when the key was dropped.
bool key_push(key_buffer& buffer, key_code key);
bool key_waiting(const key_buffer& buffer);
// The next byte as getch gives it; call only when key_waiting.
int key_pop_byte(key_buffer& buffer);
void key_clear(key_buffer& buffer);

// Typematic repeat of the last key held: first repeat 500 ms after the press, then
// about 10.9 a second (the PC's defaults). Times in microseconds.
constexpr std::uint64_t typematic_delay_us = 500000;
constexpr std::uint64_t typematic_period_us = 91743;  // 1 / 10.9 s
struct typematic {
  bool held = false;
  int scancode = 0;
  key_list keys;  // what one repeat puts in the buffer
  std::uint64_t next_us = 0;
};
void typematic_press(typematic& t, int scancode, const key_list& keys, std::uint64_t now_us);
// The text that followed the press becomes what repeats, if the press gave nothing itself.
void typematic_text(typematic& t, const key_list& keys);
void typematic_release(typematic& t, int scancode);
// How many repeats are due by `now_us`; advances past them.
int typematic_due(typematic& t, std::uint64_t now_us);

}  // namespace pc::sdl
