// SPDX-License-Identifier: GPL-2.0-or-later
// The text console is shown on the terminal or in the window: the shared console
// services tell the backend what changed, and this sends it where the console is.
#include "pc/backend.h"
#include "pc/console.h"
#include "hosts/sdl/host_setup_state.h"
#include "hosts/sdl/terminal.h"
#include "hosts/sdl/text_view.h"
#include "hosts/sdl/window_state.h"

namespace pc::sdl {
namespace {

bool window_console = false;
bool away = false;

}  // namespace

// Before the window opens the text still goes to the terminal, to be shown there at fg.
bool console_in_window() {
  return window_console ||
         (away && win.window != nullptr && host_settings_asked().console == pc::console_choice::automatic);
}

void set_console_in_window() { window_console = true; }

void terminal_away(bool is_away) { away = is_away; }

bool console_wants_window(pc::console_choice choice, bool stdin_tty, bool stdout_tty, bool stderr_tty) {
  switch (choice) {
    case pc::console_choice::window: return true;
    case pc::console_choice::terminal: return false;
    case pc::console_choice::automatic: break;
  }
  return !stdin_tty && !stdout_tty && !stderr_tty;
}

}  // namespace pc::sdl

namespace pc::detail {

void backend_console_bytes(const char* bytes, std::size_t n) {
  if (!pc::sdl::console_in_window()) {
    pc::sdl::terminal_console_bytes(bytes, n);
    return;
  }
  // After closegraph the PC is back in its text mode: the bytes go into its cells.
  write_into_text_screen(bytes, n);
}

void backend_text_cleared() {
  if (pc::sdl::console_in_window())
    pc::sdl::text_view_changed();
  else
    pc::sdl::terminal_text_cleared();
}

void backend_text_cell(int col, int row) {
  if (pc::sdl::console_in_window())
    pc::sdl::text_view_changed();
  else
    pc::sdl::terminal_text_cell(col, row);
}

void backend_text_cursor() {
  if (pc::sdl::console_in_window())
    pc::sdl::text_view_changed();
  else
    pc::sdl::terminal_text_cursor();
}

}  // namespace pc::detail
