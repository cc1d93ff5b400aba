// SPDX-License-Identifier: GPL-2.0-or-later
// The backend's own remarks to the user (a missing sound device), kept off the DOS text
// console while the game runs: the console's screen is the game's, as on the PC.
#pragma once

namespace pc::sdl {

// A one-line remark (no line end). Said at once on stderr when stderr is not the
// console's terminal; otherwise kept and said once the program has ended.
void notice(const char* text);
// The program is ending and the terminal is restored: what was kept is said now.
// Safe to call more than once.
void notices_flush();

// Whether stderr shows on the terminal that is the text console: both stdout and
// stderr on one terminal, and the console not moved to the window. Pure.
bool stderr_is_console(bool console_in_window, bool stdout_tty, bool stderr_tty, bool same_terminal);

}  // namespace pc::sdl
