// SPDX-License-Identifier: GPL-2.0-or-later
// The PC keyboard's table: which bytes getch gives for a key pressed with its modifiers,
// as a PC's BIOS gives them. Keys are named by their place on the keyboard (USB HID
// usage numbers, as SDL scancodes and the DOM's KeyboardEvent.code both name places);
// labelled_place turns a key of the player's layout into the place whose code it gives,
// so a letter key types the letter printed on it. Pure code, shared by every backend
// that has a real keyboard.
#pragma once

#include <cstdint>

namespace pc::detail {

// One key of the keyboard buffer: a plain byte, or 0 and a scan code (an extended key).
struct key_code {
  bool extended = false;
  std::uint8_t value = 0;  // the byte, or the scan code of an extended key
};

// What one key press gives: nothing, or one key (kept as a list for terminal input,
// where one read may carry several).
struct key_list {
  int count = 0;
  key_code keys[4];
};

// Modifier state at the moment of the press.
enum key_modifier : unsigned {
  mod_shift = 1u << 0,
  mod_ctrl = 1u << 1,
  mod_alt = 1u << 2,  // either Alt; AltGr counts as Alt, as it did on a US PC
  mod_caps_lock = 1u << 3,
  mod_num_lock = 1u << 4,
};

// USB HID keyboard usages that the backends name themselves.
namespace usage {
constexpr int a = 0x04, c = 0x06, z = 0x1D;
constexpr int digit_1 = 0x1E, digit_0 = 0x27;
constexpr int enter = 0x28, escape = 0x29, backspace = 0x2A, tab = 0x2B, space = 0x2C;
constexpr int f1 = 0x3A, f12 = 0x45;
constexpr int print_screen = 0x46, scroll_lock = 0x47, pause = 0x48;
constexpr int insert = 0x49, home = 0x4A, page_up = 0x4B, delete_key = 0x4C, end = 0x4D,
              page_down = 0x4E, right = 0x4F, left = 0x50, down = 0x51, up = 0x52;
constexpr int num_lock = 0x53, keypad_enter = 0x58, keypad_1 = 0x59, keypad_0 = 0x62,
              keypad_period = 0x63;
constexpr int non_us_backslash = 0x64;
}  // namespace usage

// Keys as labelled: the place whose PC code the key at `place` gives in the player's
// layout. A letter key gives the letter printed on it (`label`: the character the layout
// gives for the key without Shift, either case; 0 when unknown); the number row keeps
// its digits on every layout, as the menu asks for 1 to 5; every other key keeps its
// place. Shift, Caps Lock, Ctrl and Alt then act as on a PC (pc_key), except that a
// number row key whose label is not its digit (the layout types its digits with Shift,
// as the Czech and French ones do) gives the digit with Shift too.
int labelled_place(int place, char32_t label);
// A label known to be a character other than the key's digit, when which one is not
// known (the page sees only what the key typed with Shift).
constexpr char32_t label_not_a_digit = 0xFFFD;

// The bytes of one press of the key at `usage` with `mods` held. Keys a PC never had,
// modifiers alone and combinations the BIOS ignores give nothing.
key_list pc_key(int usage, unsigned mods);

// Ctrl+C and Ctrl-Break (Ctrl+Pause) are also noticed as a break, besides their keys.
bool is_break_chord(int usage, unsigned mods);

// The keys that take a picture of the screen instead of typing: PrintScreen, and F12
// (without Ctrl or Alt) for the desktops that keep PrintScreen for themselves.
bool is_picture_key(int usage, unsigned mods);

// pc_key and is_break_chord of a key of the player's layout (labelled_place).
key_list labelled_key(int place, char32_t label, unsigned mods);
bool is_labelled_break_chord(int place, char32_t label, unsigned mods);

}  // namespace pc::detail
