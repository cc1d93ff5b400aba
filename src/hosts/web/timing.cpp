// SPDX-License-Identifier: GPL-2.0-or-later
// delay: a wait that gives the browser its event loop back, ending when the game's own
// time says (pace.h), so late timer wake-ups do not slow the game down.
#include "pc/timing.h"

#include <emscripten.h>

#include "hosts/web/backend_state.h"

namespace pc::web {
namespace {

pace the_pace;
double resumed_ms = -1.0;  // the game's time when its last wait ended

}  // namespace

pace& game_pace() { return the_pace; }
double now_ms() { return emscripten_get_now(); }
double game_now_ms() {
  if (resumed_ms < 0.0) game_resumed();
  return resumed_ms;
}
void game_resumed() { resumed_ms = game_time(the_pace, now_ms()); }

}  // namespace pc::web

namespace pc {

void delay(std::uint16_t ms) {
  using namespace pc::web;
  double now = now_ms();
  double deadline = delay_deadline(the_pace, now, ms);
  if (deadline > now) {
    // The timer is set to the nearest whole millisecond: a little early is on time
    // (the pace makes it up), more is waited out.
    do {
      deadline += wait_for(deadline, 0);  // a pause keeps what the delay had left
      now = now_ms();
    } while (deadline - now > early_limit_ms);
  }
  woke(the_pace, deadline, now);
  game_resumed();
}

}  // namespace pc
