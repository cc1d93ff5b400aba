// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/web/network_play.h"

#include <emscripten.h>

#include "hosts/web/backend_state.h"
#include "hosts/web/net_js.h"
#include "hosts/web/page_js.h"
#include "net/net_game.h"
#include "pc/key_buffer.h"
#include "pc/timing.h"
#include "replay/state_hash.h"
#include "rules/rules_version.h"

namespace pc::web {
namespace {

// A stalled wait looks at the pause and the break at least this often.
constexpr double stalled_look_ms = 50.0;
// A watcher catching up with no waits still gives the browser its event loop this
// often (the log's next messages, the picture, the keys).
constexpr double catch_up_yield_ms = 50.0;
// A catching-up watcher that found the end of its log looks again at least this often.
constexpr double catch_up_look_ms = 5.0;
constexpr std::uint8_t escape_byte = 27;
// Room names and codes: 16 letters at most, and the end of the string.
constexpr int room_name_bytes = 17;
// HOST:PORT of the page's own server, where its rooms are.
constexpr int server_bytes = 256;

bool on = false;
std::uint32_t wait_end = 0;
bool in_wait = false;
bool watch_ended = false;  // a watcher's Escape: the program ends at its next wait
double last_yield_ms = 0;

std::uint64_t clock_us() { return static_cast<std::uint64_t>(now_ms() * 1000.0); }

void show_status(const std::string& text) { sk_js_net_status(text.c_str()); }

// A watcher that begins or ends catching up: quiet while it does; the pace counts afresh
// from its end.
void follow_catch_up() {
  static bool quiet = false;
  const bool fast = net::catching_up();
  if (fast == quiet) return;
  quiet = fast;
  speaker_hold(fast);
  if (!fast) {
    pc::detail::beat_lost(game_pace());
    game_resumed();
  }
  show_status(net::status_text());
}

void end_if_watch_ended() {
  if (watch_ended) end_program(0);
}

// The pause the other side asked for: held here as our own, until either side ends it.
void follow_pause() {
  if (network_paused_there() && !pause_on()) pause_start(false);
}

}  // namespace

bool network_on() { return on; }

int start_network_play() {
  char name[room_name_bytes] = {};
  const int wanted = sk_js_net_wanted(name, room_name_bytes);
  if (wanted == 0) return 0;
  net::network_options options;
  options.host = wanted == 1;
  options.room = name;
  char server[server_bytes] = {};
  sk_js_net_server(server, server_bytes);
  options.server = server;
  net::host_hooks hooks;
  hooks.game_clock_us = clock_us;
  hooks.wake = [] { sk_js_net_wake(); };
  hooks.show_status = show_status;
  hooks.state_hash = [] { return ::replay::last_tick_state_hash(); };
  // The page ends without a wait of its own here (a desync ends the program at once).
  hooks.end_program = [](int code) { sk_js_program_end(code); };
  const int code = net::start_network_game(options, hooks, sk::rules_version);
  if (code != 0) return code;
  on = true;
  follow_catch_up();
  return 0;
}

void type_keys(const pc::detail::key_list& keys) {
  if (!on) return pc::detail::key_push_all(keyboard().keys, keys);
  for (int i = 0; i < keys.count; ++i) {
    if (net::watching()) {
      // A watcher's keys are nothing to the game; its Escape ends the watching (at the
      // game's next wait: this is the page's key handler, not the game).
      if (!keys.keys[i].extended && keys.keys[i].value == escape_byte) {
        watch_ended = true;
        sk_js_net_wake();
      }
      continue;
    }
    net::typed(keys.keys[i]);
  }
}

bool network_watching() { return on && net::watching(); }

bool network_wait_at_once(std::uint16_t ms) {
  if (!on || !net::watching()) return false;
  end_if_watch_ended();
  follow_catch_up();
  if (!net::catching_up()) return false;
  const std::uint32_t start = net::game_time();
  const std::uint32_t end = start + ms;
  net::wait_begins(start, end, 0);
  while (!net::wait_may_end(end)) {
    end_if_watch_ended();
    if (!net::catching_up()) {
      follow_catch_up();  // there: the rest of this wait, and the next, at pace
      return false;
    }
    // More of the log on its way: woken by it.
    sk_js_wait(now_ms() + catch_up_look_ms, sk_wait_network | 1);
    last_yield_ms = now_ms();
  }
  for (const pc::detail::key_code k : net::wait_ends(end)) pc::detail::key_push(keyboard().keys, k);
  if (now_ms() - last_yield_ms >= catch_up_yield_ms) {
    sk_js_wait(now_ms(), 1);
    last_yield_ms = now_ms();
  }
  return true;
}

std::uint16_t network_sleep_ms(std::uint16_t ms) {
  if (!on || !net::watcher_hurries(ms)) return ms;
  return static_cast<std::uint16_t>(ms / 2);
}

int pad_seat_for(int seat) {
  if (on) return net::is_host() ? 0 : 1;
  return seat;
}

void network_wait_begins(std::uint16_t ms, std::uint64_t deadline_us) {
  if (!on) return;
  const std::uint32_t start = net::game_time();
  wait_end = start + ms;
  in_wait = true;
  net::wait_begins(start, wait_end, deadline_us);
  network_tick();
}

void network_wait_ends() {
  if (!on || !in_wait) return;
  for (;;) {
    end_if_watch_ended();
    follow_pause();
    if (net::wait_may_end(wait_end)) break;
    // Woken by the other side's next message; a pause meanwhile holds it here.
    (void)wait_for(now_ms() + stalled_look_ms, sk_wait_network);
  }
  in_wait = false;
  for (const pc::detail::key_code k : net::wait_ends(wait_end)) pc::detail::key_push(keyboard().keys, k);
}

int network_getch() {
  for (;;) {
    if (keyboard().break_pending) return 3;
    if (pc::detail::key_waiting(keyboard().keys)) return pc::detail::key_pop_byte(keyboard().keys);
    pc::delay(net::getch_slice_ms);  // one slice: its end puts the keys due into the buffer
  }
}

std::uint64_t network_now_ms() { return net::game_time(); }

long network_time() { return net::clock_seconds(); }

void network_paused_here(bool paused) {
  if (on) net::paused_here(paused);
}

bool network_paused_there() { return on && net::paused(); }

}  // namespace pc::web
