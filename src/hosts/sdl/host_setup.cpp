// SPDX-License-Identifier: GPL-2.0-or-later
// How main asked the real backend to run: the window's size and mode, the sound, and
// where the DOS text console is: the terminal the game was started from, or, when it
// was started without one (from the desktop menu), the window itself, as on a PC with
// one monitor.
#include "pc/host_setup.h"

#include "pc/tap_point.h"

#include <unistd.h>

#include <string>

#include "pc/backend.h"

#include "pc/console.h"
#include "hosts/sdl/host_setup_state.h"
#include "hosts/sdl/services.h"
#include "hosts/sdl/text_view.h"
#include "hosts/sdl/window_state.h"

namespace pc::sdl {
namespace {

pc::host_settings asked;

// The lines for the window's text console before the game's own (a few warnings).
std::string first_lines;

}  // namespace

const pc::host_settings& host_settings_asked() { return asked; }

void hold_text_console() {
  if (!console_in_window() || !window_open()) return;
  // Keys typed before the screen stood (the break's own key among them) do not end it.
  input_state& keys = input();
  while (key_waiting(keys.keys)) key_pop_byte(keys.keys);
  keys.break_pending = false;
  keys.repeat.held = false;
  take_sigint();
  // A closed window ends the program from inside the wait (exit code 0).
  while (!key_waiting(keys.keys) && !keys.break_pending && !take_sigint()) window_wait_for_input();
}

}  // namespace pc::sdl

namespace pc {

void say_on_console_first(const char* line) {
  sdl::first_lines += line;
  sdl::first_lines += "\r\n";
}

void set_up_host(const host_settings& settings) {
  sdl::asked = settings;
  sdl::services_start();
  if (!sdl::console_wants_window(settings.console, ::isatty(STDIN_FILENO) == 1, ::isatty(STDOUT_FILENO) == 1,
                                 ::isatty(STDERR_FILENO) == 1))
    return;
  // No window to be had (no display): the console stays on standard output, where the
  // start-up failure that follows is said; with no terminal it ends without a wait.
  const char* reason = nullptr;
  if (!sdl::open_window(reason)) return;
  sdl::set_console_in_window();
  // The PC starts in its 80 x 25 colour text mode, blank, the cursor at the top left.
  pc::textmode(3);
  sdl::show_text_view();
  if (!sdl::first_lines.empty()) pc::detail::backend_console_bytes(sdl::first_lines.data(), sdl::first_lines.size());
  sdl::window_service(sdl::now_us(), false);
}

void game_returned() {
  // The game's own end: a recording's end mark goes here, a playback's end is checked.
  tap::program_ends(tap::program_end::exit);
  sdl::hold_text_console();
}

}  // namespace pc
