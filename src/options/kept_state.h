// SPDX-License-Identifier: GPL-2.0-or-later
// The file of what is kept for the next start (remember = yes): the menu's choices and
// the window, one `name = value` a line, in $XDG_STATE_HOME/stezkovka/kept. Read and
// written by main; a line it cannot read is passed over (the file is the program's own,
// but may be old or cut short). Pure code.
#pragma once

#include <string>
#include <string_view>

#include "pc/kept_choices.h"

namespace options {

struct kept_state {
  bool has_choices = false;  // all six choices were read
  pc::kept_choices choices;
  pc::kept_window window;
};

kept_state read_kept_state(std::string_view text);
std::string kept_state_text(const kept_state& state);

// $XDG_STATE_HOME/stezkovka/kept, else $HOME/.local/state/stezkovka/kept; empty when
// neither is set.
std::string kept_state_path(const char* xdg_state_home, const char* home);

}  // namespace options
