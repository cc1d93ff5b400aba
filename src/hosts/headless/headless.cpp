// SPDX-License-Identifier: GPL-2.0-or-later
// The headless machine: a virtual clock that waits advance at once, keys typed by a
// script at virtual times, a speaker that only keeps a log, the screen in memory.
#include "hosts/headless/headless.h"

#include <algorithm>
#include <cstddef>

#include "pc/backend.h"
#include "pc/break_runner.h"
#include "pc/breaks.h"
#include "pc/key_buffer.h"
#include "pc/page_changes.h"
#include "pc/tap_point.h"
#include "pc/screen_memory.h"
#include "pc/keyboard.h"
#include "pc/process.h"
#include "pc/speaker.h"
#include "pc/square_wave.h"
#include "pc/timing.h"

namespace pc {

namespace {

struct scripted_key {
  std::uint64_t at_ms;
  int ascii;
  int scan;
};

struct pending_break {
  std::uint64_t at_ms;
  bool delivered;
};

struct machine_state {
  headless::machine config;
  std::uint64_t now = 0;
  std::vector<scripted_key> script;  // ordered by time
  std::size_t next_key = 0;          // first key of the script not yet arrived
  detail::key_buffer keys;  // the PC's own buffer, as every host keeps it
  std::vector<pending_break> breaks;
  std::vector<headless::speaker_event> speaker;
  detail::speaker_state speaker_now;  // the PC's own rule of sound and nosound
  std::string out;
  std::function<void(std::uint16_t)> observer;
  std::function<void()> break_observer;
};

machine_state& m() {
  static machine_state state;
  return state;
}

void record_stdout(const char* bytes, std::size_t n) { m().out.append(bytes, n); }

// Keys whose time has come go into the buffer; one that finds it full is lost. A key
// with no character is an extended key: getch gives 0, then its scan code.
void arrive_keys() {
  machine_state& s = m();
  while (s.next_key < s.script.size() && s.script[s.next_key].at_ms <= s.now) {
    const scripted_key& k = s.script[s.next_key++];
    const bool extended = k.ascii == 0;
    detail::key_push(s.keys, detail::key_code{extended, static_cast<std::uint8_t>(extended ? k.scan : k.ascii)});
  }
}

void add_key(std::uint64_t at_ms, int ascii, int scan) {
  machine_state& s = m();
  // After every key of the same time or earlier, so keys of one moment keep their order.
  auto pos = std::upper_bound(
      s.script.begin() + static_cast<std::ptrdiff_t>(s.next_key), s.script.end(), at_ms,
      [](std::uint64_t t, const scripted_key& k) { return t < k.at_ms; });
  s.script.insert(pos, scripted_key{at_ms, ascii & 0xFF, scan & 0xFF});
}

// Sets the recorder as soon as the backend is linked in, even before the first reset.
[[maybe_unused]] const bool recorder_set = [] {
  detail::stdout_recorder = record_stdout;
  return true;
}();

}  // namespace

namespace headless {

void reset(const machine& config) {
  detail::reset_shared_state();
  machine_state& s = m();
  s.config = config;
  s.now = 0;
  s.script.clear();
  s.next_key = 0;
  detail::key_clear(s.keys);
  s.breaks.clear();
  detail::set_break_handler(nullptr);
  s.speaker.clear();
  s.speaker_now = detail::speaker_state{};
  s.out.clear();
  s.observer = nullptr;
  s.break_observer = nullptr;
  detail::stdout_recorder = record_stdout;
  tap::reset();
}

void key_at(std::uint64_t at_ms, int ascii) { add_key(at_ms, ascii, 0); }

void extended_key_at(std::uint64_t at_ms, int scan) { add_key(at_ms, 0, scan); }

void text_at(std::uint64_t at_ms, const std::string& text) {
  for (char ch : text) add_key(at_ms, static_cast<unsigned char>(ch), 0);
}

void break_at(std::uint64_t at_ms) {
  // The keyboard also leaves Ctrl+C's byte 3 in the buffer, so a waiting getch wakes.
  add_key(at_ms, 3, 0x2E);
  m().breaks.push_back(pending_break{at_ms, false});
}

std::uint64_t now_ms() { return m().now; }

const std::vector<speaker_event>& speaker_log() { return m().speaker; }
void clear_speaker_log() { m().speaker.clear(); }
bool speaker_on() { return m().speaker_now.on; }
unsigned speaker_divisor() { return m().speaker_now.divisor; }

const std::string& stdout_text() { return m().out; }

void on_delay(std::function<void(std::uint16_t ms)> observer) { m().observer = std::move(observer); }

void on_break(std::function<void()> observer) { m().break_observer = std::move(observer); }

std::uint64_t rand_calls() { return detail::rand_calls; }

void pass_time(std::uint32_t ms) {
  m().now += ms;
  arrive_keys();
}

int keys_waiting() {
  const detail::key_buffer& k = m().keys;
  return k.count + (k.pending_scan >= 0 ? 1 : 0);
}

}  // namespace headless

namespace detail {

bool backend_open_graphics(int& width, int& height, int& max_colour, const char*& reason) {
  const headless::machine& c = m().config;
  if (c.graphics_fail) {
    reason = "Graphics hardware not detected";
    return false;
  }
  width = c.width;
  height = c.height;
  max_colour = c.max_colour;
  return true;
}

void backend_close_graphics() {}
void backend_console_bytes(const char*, std::size_t) {}
void backend_text_cleared() {}
void backend_text_cell(int, int) {}
void backend_text_cursor() {}

long backend_time() {
  const machine_state& s = m();
  return s.config.clock_seconds + static_cast<long>(s.now / 1000);
}

}  // namespace detail

namespace {

int live_kbhit() {
  machine_state& s = m();
  arrive_keys();
  if (detail::installed_break_handler()) {
    for (pending_break& b : s.breaks) {
      if (b.delivered || b.at_ms > s.now) continue;
      b.delivered = true;
      if (s.break_observer) s.break_observer();
      bool pending = true;
      if (detail::run_break_handler(pending) == detail::break_outcome::end) {
        tap::program_ends(tap::program_end::ctrl_break);
        throw headless::program_end{0, true, false};
      }
      break;
    }
  }
  return detail::key_waiting(s.keys) ? 1 : 0;
}

int live_getch() {
  machine_state& s = m();
  if (s.keys.pending_scan >= 0) return detail::key_pop_byte(s.keys);
  arrive_keys();
  if (s.keys.count == 0) {
    if (s.next_key >= s.script.size()) throw headless::program_end{-1, false, true};
    // Waiting for a key: the clock runs on to the moment it is pressed.
    s.now = std::max(s.now, s.script[s.next_key].at_ms);
    arrive_keys();
  }
  return detail::key_pop_byte(s.keys);
}

constexpr tap::live_keyboard live{live_kbhit, live_getch, headless::now_ms};

}  // namespace

int kbhit() { return tap::kbhit(live); }
int getch() { return tap::getch(live); }

void delay(std::uint16_t ms) {
  machine_state& s = m();
  tap::wait_begins(headless::now_ms);
  // This clock is the game's own time whatever a playback's speed; the asking is how a
  // playback counts that time.
  static_cast<void>(tap::wait_us(ms));
  // The page is shown at a wait, as in the window, to no one: the changes noted since
  // are done with (kept, nobody would take them, and each noting would cost more).
  detail::page_changes_shown();
  if (s.observer) s.observer(ms);
  s.now += ms;
  arrive_keys();
  tap::wait_ends();
}

void sound(std::uint16_t f) {
  machine_state& s = m();
  s.speaker.push_back(headless::speaker_event{s.now, true, f});
  s.speaker_now = detail::after_sound(s.speaker_now, f);
}

void nosound() {
  machine_state& s = m();
  s.speaker.push_back(headless::speaker_event{s.now, false, 0});
  s.speaker_now = detail::after_nosound(s.speaker_now);
}

void ctrlbrk(break_handler handler) { detail::set_break_handler(handler); }

void exit(int code) {
  tap::program_ends(tap::program_end::exit);
  throw headless::program_end{code, false, false};
}

}  // namespace pc
