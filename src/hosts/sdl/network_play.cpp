// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/sdl/network_play.h"

#include <SDL2/SDL.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

#include "hosts/sdl/audio_output.h"
#include "hosts/sdl/game_clock.h"
#include "hosts/sdl/pause.h"
#include "hosts/sdl/services.h"
#include "hosts/sdl/terminal.h"
#include "hosts/sdl/window_state.h"
#include "pc/process.h"
#include "pc/timing.h"

namespace pc::sdl {
namespace {

constexpr const char* game_title = "STEZKOVKA+";
// A stalled wait looks after the window at least this often.
constexpr int stalled_look_ms = 50;
constexpr std::uint8_t escape_byte = 27;
// A watcher catching up that found the end of its log looks again at least this often.
constexpr int catch_up_look_ms = 5;

bool on = false;
std::uint32_t wait_end = 0;
bool in_wait = false;
// Woken from the connection's thread: SDL's wait through its wake event, a wait
// without a window through this descriptor.
int wake_fd = -1;

void wake() {
  if (wake_fd >= 0) {
    const std::uint64_t one = 1;
    (void)!write(wake_fd, &one, sizeof one);
  }
  wake_waits_from_signal();
}

void drain_wake() {
  std::uint64_t count;
  while (read(wake_fd, &count, sizeof count) > 0) {
  }
}

void show_status(const std::string&) {
  if (win.window) SDL_SetWindowTitle(win.window, window_title().c_str());
}

// Waits a little for the network: in SDL's wait when there is a window (its events
// handled), else on the wake descriptor.
void wait_a_little() {
  if (window_open()) {
    window_wait_a_while(now_us() + stalled_look_ms * 1000u);
  } else {
    pollfd p{wake_fd, POLLIN, 0};
    (void)poll(&p, 1, stalled_look_ms);
  }
  drain_wake();
}

// A watcher that begins or ends catching up: quiet while it does; the pace counts afresh
// from its end.
void follow_catch_up() {
  static bool quiet = false;
  const bool fast = net::catching_up();
  if (fast == quiet) return;
  quiet = fast;
  pc::detail::speaker_quiet(fast);
  if (!fast) beat_lost();
  show_status("");
}

// The pause the other side asked for: held here as our own, until either side ends it.
void follow_pause() {
  if (network_paused_there()) hold_for_other_side();
}

}  // namespace

bool network_on() { return on; }

int start_network_play(const net::network_options& options, int rules_version,
                       std::function<std::uint64_t()> state_hash) {
  wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  net::host_hooks hooks;
  hooks.game_clock_us = [] { return game_clock_us(); };
  hooks.wake = wake;
  hooks.show_status = show_status;
  hooks.state_hash = std::move(state_hash);
  hooks.end_program = [](int code) { pc::exit(code); };
  const int code = net::start_network_game(options, hooks, rules_version);
  if (code != 0) return code;
  on = true;
  follow_catch_up();
  return 0;
}

void type_keys(const key_list& keys) {
  for (int i = 0; i < keys.count; ++i) {
    if (on && net::watching()) {
      // A watcher's keys are nothing to the game; its Escape ends the watching.
      if (!keys.keys[i].extended && keys.keys[i].value == escape_byte) end_by_window_close();
      continue;
    }
    if (on)
      net::typed(keys.keys[i]);
    else
      key_push(input().keys, keys.keys[i]);
  }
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
}

bool network_wait_at_once(std::uint16_t ms) {
  if (!on || !net::watching()) return false;
  follow_catch_up();
  if (!net::catching_up()) return false;
  const std::uint32_t start = net::game_time();
  const std::uint32_t end = start + ms;
  net::wait_begins(start, end, 0);
  while (!net::wait_may_end(end)) {
    if (!net::catching_up()) {
      follow_catch_up();  // there: the rest of this wait, and the next, at pace
      return false;
    }
    // More of the log on its way: woken by it, nothing shown meanwhile.
    pollfd p{wake_fd, POLLIN, 0};
    (void)poll(&p, 1, catch_up_look_ms);
    drain_wake();
  }
  for (const key_code k : net::wait_ends(end)) key_push(input().keys, k);
  return true;
}

std::uint16_t network_sleep_ms(std::uint16_t ms) {
  if (!on || !net::watcher_hurries(ms)) return ms;
  return static_cast<std::uint16_t>(ms - ms / 2);
}

bool network_catching_up() { return on && net::catching_up(); }

bool network_watching() { return on && net::watching(); }

void network_wait_ends() {
  if (!on || !in_wait) return;
  for (;;) {
    follow_pause();
    if (net::wait_may_end(wait_end)) break;
    run_pending_break();  // Ctrl-Break and Ctrl+C end this side even while it waits
    if (input().window_closed) end_by_window_close();
    wait_a_little();
  }
  in_wait = false;
  for (const key_code k : net::wait_ends(wait_end)) key_push(input().keys, k);
}

int network_getch() {
  services_start();
  for (;;) {
    terminal_attend();
    run_pending_break();
    if (key_waiting(input().keys)) return key_pop_byte(input().keys);
    if (input().break_pending || input().window_closed) return 3;
    if (!window_open()) {
      // Keys of the terminal, when it is the only keyboard, are typed as the window's are.
      key_buffer typed_here;
      terminal_read_keys(typed_here, 0);
      key_list list;
      while (key_waiting(typed_here)) {
        const int b = key_pop_byte(typed_here);
        list.keys[list.count++] = b == 0 ? key_code{true, static_cast<std::uint8_t>(key_pop_byte(typed_here))}
                                         : key_code{false, static_cast<std::uint8_t>(b)};
        if (list.count == 4) {
          type_keys(list);
          list.count = 0;
        }
      }
      type_keys(list);
    }
    pc::delay(net::getch_slice_ms);  // one slice: its end puts the keys due into the buffer
  }
}

std::uint64_t network_now_ms() { return net::game_time(); }

long network_time() { return net::clock_seconds(); }

namespace {
std::string title_detail;
}  // namespace

void show_in_title(const std::string& detail) {
  title_detail = detail;
  if (win.window) SDL_SetWindowTitle(win.window, window_title().c_str());
}

std::string window_title() {
  if (!title_detail.empty()) return std::string(game_title) + " - " + title_detail;
  if (!on) return game_title;
  return std::string(game_title) + " - " + net::status_text();
}

void network_paused_here(bool paused) {
  if (on) net::paused_here(paused);
}

bool network_paused_there() { return on && net::paused(); }

}  // namespace pc::sdl
