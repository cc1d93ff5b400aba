// SPDX-License-Identifier: GPL-2.0-or-later
// Ctrl-Break's installation, time() and the end of the program in the page.
#include <cmath>

#include "pc/backend.h"
#include "pc/break_runner.h"
#include "pc/breaks.h"
#include "pc/process.h"
#include "hosts/web/backend_state.h"
#include "hosts/web/network_play.h"
#include "hosts/web/page_js.h"

namespace pc::web {

void end_program(int code) {
  session_ends(code);
  sk_js_program_end(code);
  // The page has no process to end: the game waits for ever, its last screen stays, and
  // the page offers a new start. Nothing of the game runs again.
  for (;;) sk_js_wait(-1.0, 0);
}

}  // namespace pc::web

namespace pc {

void ctrlbrk(break_handler h) { detail::set_break_handler(h); }

void exit(int code) { web::end_program(code); }

namespace detail {

long backend_time() {
  if (web::network_on()) return web::network_time();
  return static_cast<long>(std::floor(sk_js_date_ms() / 1000.0));
}

}  // namespace detail
}  // namespace pc
