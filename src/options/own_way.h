// SPDX-License-Identifier: GPL-2.0-or-later
// A player's own ways of playing, from the command line and sk.conf: the language of the
// game's texts. Called by options.cpp for the names it does not know itself. Pure code.
#pragma once

#include <string>
#include <string_view>

namespace launch {

struct own_way {
  std::string language;  // a language's code (rules/texts.h); empty: the game's own, Czech
};

// --language CODE. True when `arg` is one of these options, which all take a value.
bool is_own_way_option(std::string_view arg);
// Its value over `way`; false and a one-line `error` when it is not one they take.
bool apply_own_way_option(std::string_view arg, std::string_view value, own_way& way, std::string& error);

// language = CODE in sk.conf. False when `name` is none of these; else true, and a
// `warning` (empty when all is well) for a value they do not take.
bool apply_own_way_setting(std::string_view name, std::string_view value, own_way& way, std::string& warning);

}  // namespace launch
