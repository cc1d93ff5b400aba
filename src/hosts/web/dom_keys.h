// SPDX-License-Identifier: GPL-2.0-or-later
// The browser's key events in the PC keyboard's terms. A DOM KeyboardEvent.code names
// the key's place on the keyboard; here it becomes the USB HID usage that the shared PC
// key table (common/pc_keys.h) is keyed by, and KeyboardEvent.key its label for the
// shared rule of keys as labelled, so the page types exactly what the window types.
// Pure code.
#pragma once

#include "pc/pc_keys.h"

namespace pc::web {

// Modifier bits as the page passes them: the table's own (common/pc_keys.h), and Meta,
// which the PC never had but which marks a key as the system's.
inline constexpr unsigned mod_meta = 1u << 5;

// The HID usage of a KeyboardEvent.code value ("KeyA", "ArrowUp", "Numpad5"), or 0 for
// a code that no PC key has (or a null pointer).
int usage_of_dom_code(const char* code);

// What the page does with one keydown.
struct key_down_result {
  pc::detail::key_list keys;  // what goes into the keyboard buffer
  int usage = 0;              // the key's place, 0 if unknown
  bool is_break = false;      // Ctrl+C or Ctrl+Pause: Ctrl-Break
  bool toggle_fullscreen = false;  // Alt+Enter: full screen and back, no key
  bool keep_from_browser = false;  // the page's default action (scrolling, leaving) is stopped
};
// `label`: the character of KeyboardEvent.key when it is one character (a letter key
// gives its letter, in either case), else 0; 0 counts the key by its place alone.
key_down_result dom_key_down(const char* code, unsigned mods, char32_t label = 0);

}  // namespace pc::web
