// SPDX-License-Identifier: GPL-2.0-or-later
// While the terminal is another's (a start with &, or a continue in the background),
// whether it has become ours: bash's fg of a job that is running sends no SIGCONT, and a
// getch asleep on the window would otherwise take the terminal only at the next key.
#pragma once

namespace pc::sdl {

// From the terminal's code on the game's thread, each time it finds the terminal not
// ours: a thread looks every 100 ms whether our process group has the foreground of
// `fd` now, and then wakes the waits to take it (once; called again, it looks again).
void watch_for_foreground(int fd);

}  // namespace pc::sdl
