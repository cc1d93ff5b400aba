// SPDX-License-Identifier: GPL-2.0-or-later
// A player's own ways of playing, from the command line and sk.conf: the language of the
// game's texts and keys of one's own for the eight steering keys (`green_up = w`, by the
// key's label). Called by options.cpp for the names it does not know itself. Pure code.
#pragma once

#include <string>
#include <string_view>

#include "pc/key_bindings.h"

namespace options {

struct own_way {
  std::string language;  // a language's code (rules/texts.h); empty: the game's own, Czech
  pc::key_binding_table keys;  // where the steering keys are moved to; 0: their own
  bool remember = false;       // keep the menu's choices and the window for the next start
};

// --language CODE. True when `arg` is one of these options, which all take a value.
bool is_own_way_option(std::string_view arg);
// Its value over `way`; false and a one-line `error` when it is not one they take.
bool apply_own_way_option(std::string_view arg, std::string_view value, own_way& way, std::string& error);

// remember = yes|no, language = CODE, and green_up ... blue_right = KEY in sk.conf (a letter by its label,
// a digit, or up, down, left, right). A key another steering key has, or one the game
// needs for itself (Escape, Enter, Space, 1 to 5, the question's a and n), is refused. False when `name` is none of these; else true, and a
// `warning` (empty when all is well) for a value they do not take.
bool apply_own_way_setting(std::string_view name, std::string_view value, own_way& way, std::string& warning);

}  // namespace options
