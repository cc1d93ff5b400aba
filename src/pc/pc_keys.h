// SPDX-License-Identifier: GPL-2.0-or-later
// The PC keyboard's table: which bytes getch gives for a key pressed with its modifiers,
// as a PC's BIOS gives them with no keyboard driver loaded. Keys are named by their
// place on the keyboard (USB HID usage numbers, as SDL scancodes and the DOM's
// KeyboardEvent.code both name places), so every layout types what a US keyboard types
// at the same place. Pure code, shared by every backend that has a real keyboard.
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

// The bytes of one press of the key at `usage` with `mods` held. Keys a PC never had,
// modifiers alone and combinations the BIOS ignores give nothing.
key_list pc_key(int usage, unsigned mods);

// Ctrl+C and Ctrl-Break (Ctrl+Pause) are also noticed as a break, besides their keys.
bool is_break_chord(int usage, unsigned mods);

}  // namespace pc::detail
