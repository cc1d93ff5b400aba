// SPDX-License-Identifier: GPL-2.0-or-later
// remember = yes: what was kept at the last start is read back, and what changes now is
// written to the state folder at once (a closed window or Ctrl-Break leaves it kept).
// Called by sk's main before the game starts.
#pragma once

#include "options/kept_state.h"

namespace programs {

// Reads the kept file (nothing when there is none), hands the choices to the platform
// and sets it to write each change. Returns what was read, for the window's start.
options::kept_state keep_for_next_start();

}  // namespace programs
