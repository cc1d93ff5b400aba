// SPDX-License-Identifier: GPL-2.0-or-later
// Ctrl-Break's handler, kept for every host: each host's ctrlbrk stores it here, and
// its kbhit, having noticed a break, runs it through run_break_handler.
#pragma once

#include "pc/breaks.h"

namespace pc::detail {

void set_break_handler(break_handler handler);
// The handler the game installed, or none.
break_handler installed_break_handler();

enum class break_outcome {
  busy,   // the handler is running already (it polled the keyboard): the break waits
  go_on,  // the handler returned non-zero: the game goes on where it was
  end,    // no handler, or it returned 0: the program ends at once with exit code 0
};

// A break the host noticed (`pending`): clears it, tells the tap point, and runs the
// handler, unless the handler is running already, which leaves it pending.
break_outcome run_break_handler(bool& pending);

}  // namespace pc::detail
