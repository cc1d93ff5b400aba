// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/break_runner.h"

#include "pc/tap_point.h"

namespace pc::detail {
namespace {

break_handler the_handler = nullptr;
bool running = false;

}  // namespace

void set_break_handler(break_handler handler) { the_handler = handler; }

break_handler installed_break_handler() { return the_handler; }

break_outcome run_break_handler(bool& pending) {
  if (running) return break_outcome::busy;
  // Cleared however the handler leaves (the headless host ends a test by throwing).
  struct running_now {
    running_now() { running = true; }
    ~running_now() { running = false; }
    running_now(const running_now&) = delete;
    running_now& operator=(const running_now&) = delete;
  } const guard;
  pending = false;
  tap::break_begins();  // a recording marks where the handler's answers begin
  const int go_on = the_handler ? the_handler() : 0;
  return go_on == 0 ? break_outcome::end : break_outcome::go_on;
}

}  // namespace pc::detail
