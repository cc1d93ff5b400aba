// SPDX-License-Identifier: GPL-2.0-or-later
// The page's key events into the PC's keyboard buffer (the same table and buffer as the
// window's), kbhit and getch over it, and the break handler run from kbhit.
#include "pc/keyboard.h"

#include <emscripten.h>

#include <cstdint>

#include "pc/break_runner.h"
#include "pc/pause_keys.h"
#include "pc/tap_point.h"
#include "hosts/web/backend_state.h"
#include "hosts/web/dom_keys.h"
#include "hosts/web/network_play.h"
#include "hosts/web/page_js.h"

namespace pc::web {
namespace {

keyboard_state state;

std::uint64_t now_us() { return static_cast<std::uint64_t>(now_ms() * 1000.0); }

void run_repeats() {
  const int n = pc::detail::typematic_due(state.repeat, now_us());
  for (int i = 0; i < n; ++i) type_keys(state.repeat.keys);
}

void run_break_handler() {
  if (pc::detail::run_break_handler(state.break_pending) != pc::detail::break_outcome::end) return;
  pc::tap::program_ends(pc::tap::program_end::ctrl_break);  // a recording plays to here
  end_program(0);
}

// What the page hands back from a keydown.
enum key_answer : int {
  answer_keep_from_browser = 1,
  answer_toggle_fullscreen = 2,
};

}  // namespace

keyboard_state& keyboard() { return state; }

}  // namespace pc::web

using namespace pc::web;

extern "C" {

// The page's keydown handler. `repeat`: the browser's own key repeat, ignored as the
// window ignores SDL's: the PC's typematic repeat is made here. `label`: the character of
// KeyboardEvent.key when it is one, else 0.
EMSCRIPTEN_KEEPALIVE int sk_web_key_down(const char* code, int mods, int repeat, int label) {
  const key_down_result r =
      dom_key_down(code, static_cast<unsigned>(mods), label > 0 ? static_cast<char32_t>(label) : 0);
  int answer = r.keep_from_browser ? answer_keep_from_browser : 0;
  if (r.toggle_fullscreen) {
    state.repeat.held = false;
    return answer | answer_toggle_fullscreen;
  }
  if (repeat || r.usage == 0) return pause_on() ? answer_keep_from_browser : answer;
  switch (pc::detail::pause_key_kind(r.usage, static_cast<unsigned>(mods) & ~mod_meta, pause_on())) {
    case pc::detail::pause_key::start:
      // A watcher follows the players: a pause of its own would leave it behind them.
      if (!network_watching()) pause_start(false);
      return answer_keep_from_browser;
    case pc::detail::pause_key::swallow: return answer_keep_from_browser;
    case pc::detail::pause_key::end: pause_end(); return answer;
    case pc::detail::pause_key::end_and_pass: pause_end(); break;
    case pc::detail::pause_key::none: break;
  }
  run_repeats();  // repeats of a key held until now come before the new key
  type_keys(r.keys);
  if (r.is_break) {
    state.break_pending = true;
    pc::detail::typematic_press(state.repeat, r.usage, pc::detail::key_list{}, now_us());
  } else {
    pc::detail::typematic_press(state.repeat, r.usage, r.keys, now_us());
  }
  return answer;
}

EMSCRIPTEN_KEEPALIVE void sk_web_key_up(const char* code) {
  pc::detail::typematic_release(state.repeat, usage_of_dom_code(code));
}

// The page lost the focus: no key-up will come for a key held now.
EMSCRIPTEN_KEEPALIVE void sk_web_focus_lost() { state.repeat.held = false; }

}  // extern "C"

namespace pc {
namespace {

int live_kbhit() {
  run_repeats();
  if (state.break_pending) run_break_handler();
  return pc::detail::key_waiting(state.keys) ? 1 : 0;
}

int live_getch() {
  if (network_on()) return network_getch();
  bool waited = false;
  for (;;) {
    run_repeats();
    if (pc::detail::key_waiting(state.keys)) break;
    // Ctrl-Break with a full buffer: wake up all the same; the handler runs at the next kbhit.
    if (state.break_pending) {
      if (waited) {
        pc::detail::beat_lost(game_pace());
        game_resumed();
      }
      return 3;
    }
    const bool repeating = state.repeat.held && state.repeat.keys.count > 0;
    wait_for(repeating ? static_cast<double>(state.repeat.next_us) / 1000.0 : -1.0, 1);
    waited = true;
  }
  // A wait for a key is no part of the game's pace; a key already waiting took no time.
  if (waited) {
    pc::detail::beat_lost(game_pace());
    game_resumed();
  }
  return pc::detail::key_pop_byte(state.keys);
}

// In a network game a getch's wait is game time, the same on both sides (so both
// recordings are equal).
std::uint64_t live_now_ms() { return network_on() ? network_now_ms() : static_cast<std::uint64_t>(now_ms()); }

// A recording keeps, and a playback gives, what these answer.
constexpr tap::live_keyboard live{live_kbhit, live_getch, live_now_ms};

}  // namespace

int kbhit() { return tap::kbhit(live); }
int getch() { return tap::getch(live); }

}  // namespace pc
