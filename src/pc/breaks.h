// SPDX-License-Identifier: GPL-2.0-or-later
// Ctrl-Break service.
#pragma once

namespace pc {

using break_handler = int (*)();

// Start-up, first thing: `handler` runs on the game's thread when kbhit notices
// Ctrl-Break (or Ctrl-C, or a closed window); a waiting getch does not run it.
// A 0 from the handler ends the program at once with exit code 0.
void ctrlbrk(break_handler handler);

}  // namespace pc
