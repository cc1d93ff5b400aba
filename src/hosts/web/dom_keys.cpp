// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/web/dom_keys.h"

#include <cstring>

namespace pc::web {
namespace {

namespace usage = pc::detail::usage;

struct named_key {
  const char* code;
  int usage;
};

// The codes that are not a run of letters, digits, function keys or keypad digits.
// The ISO key beside Enter shares "Backslash" with the US key at the same place.
constexpr named_key named_keys[] = {
    {"Enter", usage::enter},
    {"Escape", usage::escape},
    {"Backspace", usage::backspace},
    {"Tab", usage::tab},
    {"Space", usage::space},
    {"Minus", 0x2D},
    {"Equal", 0x2E},
    {"BracketLeft", 0x2F},
    {"BracketRight", 0x30},
    {"Backslash", 0x31},
    {"Semicolon", 0x33},
    {"Quote", 0x34},
    {"Backquote", 0x35},
    {"Comma", 0x36},
    {"Period", 0x37},
    {"Slash", 0x38},
    {"CapsLock", 0x39},
    {"PrintScreen", usage::print_screen},
    {"ScrollLock", usage::scroll_lock},
    {"Pause", usage::pause},
    {"Insert", usage::insert},
    {"Home", usage::home},
    {"PageUp", usage::page_up},
    {"Delete", usage::delete_key},
    {"End", usage::end},
    {"PageDown", usage::page_down},
    {"ArrowRight", usage::right},
    {"ArrowLeft", usage::left},
    {"ArrowDown", usage::down},
    {"ArrowUp", usage::up},
    {"NumLock", usage::num_lock},
    {"NumpadDivide", 0x54},
    {"NumpadMultiply", 0x55},
    {"NumpadSubtract", 0x56},
    {"NumpadAdd", 0x57},
    {"NumpadEnter", usage::keypad_enter},
    {"NumpadDecimal", usage::keypad_period},
    {"IntlBackslash", usage::non_us_backslash},
};

bool starts_with(const char* s, const char* prefix, std::size_t& rest) {
  const std::size_t n = std::strlen(prefix);
  if (std::strncmp(s, prefix, n) != 0) return false;
  rest = n;
  return true;
}

// A number of one or two digits that is all that is left of `s`; -1 otherwise.
int small_number(const char* s) {
  if (s[0] < '0' || s[0] > '9') return -1;
  if (s[1] == '\0') return s[0] - '0';
  if (s[1] < '0' || s[1] > '9' || s[2] != '\0') return -1;
  return (s[0] - '0') * 10 + (s[1] - '0');
}

}  // namespace

int usage_of_dom_code(const char* code) {
  if (!code) return 0;
  std::size_t n = 0;
  if (starts_with(code, "Key", n)) {
    const char c = code[n];
    if (c >= 'A' && c <= 'Z' && code[n + 1] == '\0') return usage::a + (c - 'A');
    return 0;
  }
  if (starts_with(code, "Digit", n)) {
    const int d = small_number(code + n);
    if (d < 0 || d > 9) return 0;
    return d == 0 ? usage::digit_0 : usage::digit_1 + d - 1;
  }
  if (code[0] == 'F') {
    const int f = small_number(code + 1);
    if (f >= 1 && f <= 12) return usage::f1 + f - 1;
    return 0;
  }
  if (starts_with(code, "Numpad", n)) {
    const int d = small_number(code + n);
    if (d == 0) return usage::keypad_0;
    if (d >= 1 && d <= 9) return usage::keypad_1 + d - 1;
    // NumpadEnter and the operators are named keys.
  }
  for (const named_key& k : named_keys)
    if (std::strcmp(k.code, code) == 0) return k.usage;
  return 0;
}

key_down_result dom_key_down(const char* code, unsigned mods, char32_t label) {
  key_down_result r;
  r.usage = usage_of_dom_code(code);
  if (r.usage == 0) return r;
  const bool alt = (mods & pc::detail::mod_alt) != 0;
  const bool ctrl = (mods & pc::detail::mod_ctrl) != 0;
  const bool meta = (mods & mod_meta) != 0;
  if (alt && (r.usage == usage::enter || r.usage == usage::keypad_enter)) {
    r.toggle_fullscreen = true;
    r.keep_from_browser = true;
    return r;
  }
  // KeyboardEvent.key is what the key typed with the modifiers held: with Shift, a number
  // row key that types its digit has another character without it.
  if ((mods & pc::detail::mod_shift) && r.usage >= usage::digit_1 && r.usage <= usage::digit_0)
    label = label >= U'0' && label <= U'9' ? pc::detail::label_not_a_digit : 0;
  r.keys = pc::detail::labelled_key(r.usage, label, mods & ~mod_meta);
  r.is_break = pc::detail::is_labelled_break_chord(r.usage, label, mods);
  // The game's keys must not scroll or leave the page; the browser's own chords (with
  // Ctrl or Meta: reload, new tab) and its function keys (F5, F11, F12) stay its own.
  const bool function_key = r.usage >= usage::f1 && r.usage <= usage::f12;
  r.keep_from_browser = r.is_break || (r.keys.count > 0 && !ctrl && !meta && !function_key);
  return r;
}

}  // namespace pc::web
