// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/pc_keys.h"

#include "pc/input_hint_state.h"
#include "pc/key_bindings.h"

namespace pc::detail {
namespace {

// What a key gives in each modifier state: a byte (>= 0), an extended key (its scan
// code + extended_base), or none.
constexpr int none = -1;
constexpr int extended_base = 0x100;
constexpr int ext(int scan) { return extended_base + scan; }

struct typing_key {
  int usage;
  int plain, shifted, ctrl, alt;
};

// The typing keys of a US keyboard. Letters are below; these take no Caps Lock.
// The Alt combinations with punctuation, Escape, Backspace, Tab and Enter are the
// enhanced keyboard's codes.
constexpr typing_key typing_keys[] = {
    {0x1E, '1', '!', none, ext(120)},      {0x1F, '2', '@', ext(3), ext(121)},
    {0x20, '3', '#', none, ext(122)},      {0x21, '4', '$', none, ext(123)},
    {0x22, '5', '%', none, ext(124)},      {0x23, '6', '^', 30, ext(125)},
    {0x24, '7', '&', none, ext(126)},      {0x25, '8', '*', none, ext(127)},
    {0x26, '9', '(', none, ext(128)},      {0x27, '0', ')', none, ext(129)},
    {0x28, 13, 13, 10, ext(28)},           // Enter
    {0x29, 27, 27, 27, ext(1)},            // Escape
    {0x2A, 8, 8, 127, ext(14)},            // Backspace
    {0x2B, 9, ext(15), ext(148), ext(165)},  // Tab
    {0x2C, ' ', ' ', ' ', ' '},            // Space
    {0x2D, '-', '_', 31, ext(130)},        {0x2E, '=', '+', none, ext(131)},
    {0x2F, '[', '{', 27, ext(26)},         {0x30, ']', '}', 29, ext(27)},
    {0x31, '\\', '|', 28, ext(43)},
    {0x32, '\\', '|', 28, ext(43)},        // the ISO key beside Enter: US backslash's place
    {0x33, ';', ':', none, ext(39)},       {0x34, '\'', '"', none, ext(40)},
    {0x35, '`', '~', none, ext(41)},       {0x36, ',', '<', none, ext(51)},
    {0x37, '.', '>', none, ext(52)},       {0x38, '/', '?', none, ext(53)},
    {0x64, '\\', '|', 28, none},           // the 102nd key, left of Z
    // The keypad's operators and Enter, whatever Num Lock says.
    {0x54, '/', '/', ext(149), ext(164)},  {0x55, '*', '*', ext(150), ext(55)},
    {0x56, '-', '-', ext(142), ext(74)},   {0x57, '+', '+', ext(144), ext(78)},
    {0x58, 13, 13, 10, ext(166)},
};

// Scan codes of the letters a to z.
constexpr int letter_scan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

struct navigation_key {
  int usage;
  int plain, ctrl, alt;  // scan codes
};

// The grey block and the arrows.
constexpr navigation_key navigation_keys[] = {
    {0x49, 82, 146, 162},  // Insert
    {0x4A, 71, 119, 151},  // Home
    {0x4B, 73, 132, 153},  // Page Up
    {0x4C, 83, 147, 163},  // Delete
    {0x4D, 79, 117, 159},  // End
    {0x4E, 81, 118, 161},  // Page Down
    {0x4F, 77, 116, 157},  // Right
    {0x50, 75, 115, 155},  // Left
    {0x51, 80, 145, 160},  // Down
    {0x52, 72, 141, 152},  // Up
};

struct keypad_key {
  int usage;
  int digit;           // with Num Lock
  int plain, ctrl;     // scan codes without it (0 for none)
};

constexpr keypad_key keypad_keys[] = {
    {0x59, '1', 79, 117}, {0x5A, '2', 80, 145}, {0x5B, '3', 81, 118}, {0x5C, '4', 75, 115},
    {0x5D, '5', 76, 143}, {0x5E, '6', 77, 116}, {0x5F, '7', 71, 119}, {0x60, '8', 72, 141},
    {0x61, '9', 73, 132}, {0x62, '0', 82, 146}, {0x63, '.', 83, 147},
};

key_list from_code(int code) {
  key_list list;
  if (code == none) return list;
  list.count = 1;
  if (code >= extended_base)
    list.keys[0] = key_code{true, static_cast<std::uint8_t>(code - extended_base)};
  else
    list.keys[0] = key_code{false, static_cast<std::uint8_t>(code)};
  return list;
}

// Function keys: plain, with Shift, with Ctrl, with Alt, as the PC BIOS numbers them.
int function_key_scan(int n, unsigned mods) {  // n = 1..12
  if (n <= 10) {
    if (mods & mod_alt) return 104 + n - 1;
    if (mods & mod_ctrl) return 94 + n - 1;
    if (mods & mod_shift) return 84 + n - 1;
    return 59 + n - 1;
  }
  const int k = n - 11;  // 0 for F11, 1 for F12
  if (mods & mod_alt) return 139 + k;
  if (mods & mod_ctrl) return 137 + k;
  if (mods & mod_shift) return 135 + k;
  return 133 + k;
}

// The places of the typing keys whose label may be a letter: the letters and the
// punctuation keys around them (the number row keeps its digits).
bool may_carry_a_letter(int place) {
  return (place >= usage::a && place <= usage::z) || (place >= 0x2D && place <= 0x38) ||
         place == usage::non_us_backslash;
}

}  // namespace

int labelled_place(int place, char32_t label) {
  if (!may_carry_a_letter(place)) return place;
  if (label >= U'A' && label <= U'Z') label += U'a' - U'A';
  if (label >= U'a' && label <= U'z') return usage::a + static_cast<int>(label - U'a');
  return place;
}

key_list labelled_key(int place, char32_t label, unsigned mods) {
  const bool number_row = place >= usage::digit_1 && place <= usage::digit_0;
  const bool digit_label = label >= U'0' && label <= U'9';
  if (number_row && label != 0 && !digit_label && !(mods & (mod_ctrl | mod_alt))) mods &= ~mod_shift;
  // Keys of one's own (key_bindings.h) move the steering keys.
  const int bound = bound_place(labelled_place(place, label), input_hinted() == input_for::match);
  if (bound == 0) return {};
  return pc_key(bound, mods);
}

bool is_labelled_break_chord(int place, char32_t label, unsigned mods) {
  return is_break_chord(labelled_place(place, label), mods);
}

key_list pc_key(int usage, unsigned mods) {
  // The BIOS looks at Alt first, then Ctrl, then Shift.
  const bool alt = (mods & mod_alt) != 0;
  const bool ctrl = !alt && (mods & mod_ctrl) != 0;
  const bool shift = (mods & mod_shift) != 0;

  if (usage >= usage::a && usage <= usage::z) {
    const int i = usage - usage::a;
    if (alt) return from_code(ext(letter_scan[i]));
    if (ctrl) return from_code(i + 1);
    const bool upper = shift != ((mods & mod_caps_lock) != 0);
    return from_code((upper ? 'A' : 'a') + i);
  }
  for (const typing_key& k : typing_keys) {
    if (k.usage != usage) continue;
    return from_code(alt ? k.alt : ctrl ? k.ctrl : shift ? k.shifted : k.plain);
  }
  if (usage >= usage::f1 && usage <= usage::f12)
    return from_code(ext(function_key_scan(usage - usage::f1 + 1, mods)));
  for (const navigation_key& k : navigation_keys) {
    if (k.usage != usage) continue;
    return from_code(ext(alt ? k.alt : ctrl ? k.ctrl : k.plain));
  }
  for (const keypad_key& k : keypad_keys) {
    if (k.usage != usage) continue;
    if (alt) return {};  // Alt with keypad digits composes a character code: not kept
    if (ctrl) return from_code(ext(k.ctrl));
    // Shift turns Num Lock round for the keypad.
    const bool digits = shift != ((mods & mod_num_lock) != 0);
    return from_code(digits ? k.digit : ext(k.plain));
  }
  // Ctrl-Break leaves the BIOS's 0000h key.
  if (usage == usage::pause && (mods & mod_ctrl)) return from_code(ext(0));
  return {};
}

bool is_picture_key(int usage, unsigned mods) {
  return usage == usage::print_screen || (usage == usage::f12 && !(mods & (mod_ctrl | mod_alt)));
}

bool is_break_chord(int usage, unsigned mods) {
  const bool ctrl = (mods & mod_ctrl) != 0;
  const bool alt = (mods & mod_alt) != 0;
  return ctrl && (usage == usage::pause || (usage == usage::c && !alt));
}

}  // namespace pc::detail
