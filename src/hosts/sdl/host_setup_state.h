// SPDX-License-Identifier: GPL-2.0-or-later
// Inside the SDL backend: how main asked it to run (pc/host_setup.h), for the parts
// that open the window and the sound, and that show the text console.
#pragma once

#include "pc/host_setup.h"

namespace pc::sdl {

// What main asked for; the defaults when it asked nothing (the backend's own tests).
const pc::host_settings& host_settings_asked();
// The window is the DOS text console: asked for, or no terminal to be it, and the
// window could be opened.
bool console_in_window();
void set_console_in_window();
// The terminal is not the game's (in the background) or is again: while it is not, and
// the console was left to choose, the window stands in as the console once it is open.
void terminal_away(bool away);

// Where the console goes, from the choice and which of stdin, stdout and stderr are
// terminals: the window only when asked, or when none of the three is one. Pure.
bool console_wants_window(pc::console_choice choice, bool stdin_tty, bool stdout_tty, bool stderr_tty);

// Ctrl-Break or the game's return with the window as the console: the text screen stays
// in the window until a key, Ctrl-Break again, SIGINT or the close button.
void hold_text_console();

}  // namespace pc::sdl
