// SPDX-License-Identifier: GPL-2.0-or-later
// The player: every question of the game is answered from the next record, which must
// be of the kind asked; where it is not (or the file ends) the playback stops, so a
// file can never make the game play something other than what the recording holds.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "replay/parts.h"
#include "replay/tap.h"
#include "replay/session.h"
#include "pc/timing.h"

namespace pc::replay {
namespace {

constexpr int escape_key = 27;
// A recorded wait in the window is waited in slices, so Escape acts within one.
constexpr std::uint32_t wait_slice_ms = 10;

struct player {
  bool active = false;
  std::vector<std::uint8_t> file;
  summary sum;
  playback_options options;
  std::size_t pos = 0;
  std::uint64_t polls_left = 0;  // of the run of empty polls being answered
  bool after_zero = false;       // the live key just read was an extended key's 0
};
player p;

std::string place() {
  const progress& w = where();
  if (!w.in_match) return w.matches == 0 ? "before the first match" : "after match " + std::to_string(w.matches);
  return "in match " + std::to_string(w.matches) + " at tick " + std::to_string(w.match_ticks);
}

[[noreturn]] void stop(stop_kind kind, const std::string& message) {
  if (p.options.stop) p.options.stop(kind, message);
  std::abort();  // a stop handler must not return
}

const char* name_of(tag t) {
  switch (t) {
    case tag::polls: return "keyboard polls";
    case tag::poll_key: return "a keyboard poll";
    case tag::key: return "a key read";
    case tag::clock: return "a clock reading";
    case tag::display: return "the display";
    case tag::match: return "a match start";
    case tag::outcome: return "a match end";
    case tag::end: return "the end mark";
  }
  return "a record";
}

// The next record; at the end of the file or at the end mark the playback stops.
event next() {
  if (p.pos >= p.file.size())
    stop(stop_kind::ran_out, "the recording ends early, " + place() + ", with no end mark (it was cut off)");
  event e;
  std::string error;
  if (!read_event(p.file, p.pos, e, error)) stop(stop_kind::diverged, error);
  if (e.kind == tag::end) {
    p.pos = e.offset;  // every later question stops here again
    if (e.reason == end_reason::exit)
      stop(stop_kind::diverged, "the game goes on where the recorded program ended, " + place());
    stop(stop_kind::ended,
         std::string("the recording ends here, where the program was ended by ") + describe(e.reason) + ", " +
             place());
  }
  return e;
}

[[noreturn]] void differs(const event& e, const char* asked) {
  stop(stop_kind::diverged, std::string("the game ") + asked + " where the recording has " + name_of(e.kind) +
                                " (byte " + std::to_string(e.offset) + "), " + place());
}

// Live keys in the window are read and dropped; Escape stops the playback.
void drain_live(const live_keyboard& live) {
  while (live.kbhit() != 0) {
    const int byte = live.getch();
    if (p.after_zero) {
      p.after_zero = false;  // an extended key's scan code, whatever its value
      continue;
    }
    if (byte == 0) {
      p.after_zero = true;
      continue;
    }
    if (byte == escape_key) stop(stop_kind::escape, "playback stopped with Escape, " + place());
  }
}

void wait_in_window(const live_keyboard& live, std::uint32_t ms) {
  while (ms > 0) {
    const std::uint32_t slice = ms < wait_slice_ms ? ms : wait_slice_ms;
    pc::delay(static_cast<std::uint16_t>(slice));
    ms -= slice;
    drain_live(live);
  }
}

std::string settings_text(const match_settings& s) {
  return "sound " + std::to_string(s.sound_on) + ", arena " + std::to_string(s.arena_size) + ", obstacles " +
         std::to_string(s.obstacle_level) + ", speed " + std::to_string(s.speed_level) + ", slowing points " +
         std::to_string(s.slow_points_on) + ", control " + std::to_string(s.control_mode) + ", delay " +
         std::to_string(s.tick_delay);
}

}  // namespace

void start_playback(std::vector<std::uint8_t> file, const summary& s, playback_options options) {
  attach();
  part::recorder_reset();
  p = player{};
  p.file = std::move(file);
  p.sum = s;
  p.options = std::move(options);
  p.pos = s.head.size;
  p.active = true;
}

bool read_file(const char* path, std::vector<std::uint8_t>& bytes, std::string& error) {
  bytes.clear();
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat st{};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    error = "a directory, not a recording";
    return false;
  }
  // One byte more than a recording may hold tells a file that is too large.
  bytes.resize(max_file_bytes + 1);
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      ::close(fd);
      bytes.clear();
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  bytes.shrink_to_fit();
  return true;
}

namespace part {

bool playing() { return p.active; }

int play_kbhit(const live_keyboard& live) {
  if (p.options.live_keys) drain_live(live);
  if (p.polls_left > 0) {
    --p.polls_left;
    return 0;
  }
  const event e = next();
  if (e.kind == tag::polls) {
    p.polls_left = e.polls - 1;
    return 0;
  }
  if (e.kind == tag::poll_key) return 1;
  differs(e, "polls the keyboard");
}

int play_getch(const live_keyboard& live) {
  if (p.options.live_keys) drain_live(live);
  if (p.polls_left > 0) stop(stop_kind::diverged, "the game reads a key where the recording has keyboard polls, " + place());
  const event e = next();
  if (e.kind != tag::key) differs(e, "reads a key");
  if (p.options.live_keys)
    wait_in_window(live, e.wait_ms);
  else if (p.options.pass_time && e.wait_ms > 0)
    p.options.pass_time(e.wait_ms);
  return e.byte;
}

long play_clock() {
  if (p.polls_left > 0) stop(stop_kind::diverged, "the game reads the clock where the recording has keyboard polls, " + place());
  const event e = next();
  if (e.kind != tag::clock) differs(e, "reads the clock");
  return static_cast<long>(e.clock);
}

void play_display(const display_info& d) {
  if (p.polls_left > 0) stop(stop_kind::diverged, "the game opens the display where the recording has keyboard polls");
  const event e = next();
  if (e.kind != tag::display) differs(e, "opens the display");
  const display_info& r = e.display;
  if (r.ok != d.ok || r.width != d.width || r.height != d.height || r.max_colour != d.max_colour) {
    auto text = [](const display_info& x) {
      return x.ok ? std::to_string(x.width) + " x " + std::to_string(x.height) + " in " +
                        std::to_string(x.max_colour + 1) + " colours"
                  : std::string("no display");
    };
    if (!d.ok)
      stop(stop_kind::diverged, "no display can be opened here to play it back on; it was recorded on " + text(r));
    stop(stop_kind::diverged, "the display is " + text(d) + ", the recording was made on " + text(r));
  }
}

void play_match(const match_settings& s) {
  if (p.polls_left > 0) stop(stop_kind::diverged, "a match begins where the recording has keyboard polls, " + place());
  const event e = next();
  if (e.kind != tag::match) differs(e, "begins a match");
  const match_settings& r = e.match;
  if (r.sound_on != s.sound_on || r.arena_size != s.arena_size || r.obstacle_level != s.obstacle_level ||
      r.speed_level != s.speed_level || r.slow_points_on != s.slow_points_on || r.control_mode != s.control_mode ||
      r.tick_delay != s.tick_delay)
    stop(stop_kind::diverged, "match " + std::to_string(where().matches) + " begins with " + settings_text(s) +
                                  ", the recording with " + settings_text(r));
}

void play_outcome(const outcome_info& o) {
  if (p.polls_left > 0) stop(stop_kind::diverged, "a match ends where the recording has keyboard polls, " + place());
  const event e = next();
  if (e.kind != tag::outcome) differs(e, "ends a match");
  const outcome_info& r = e.outcome;
  if (r.green_score != o.green_score || r.blue_score != o.blue_score || r.ticks != o.ticks)
    stop(stop_kind::diverged, "match " + std::to_string(where().matches) + " ends " + std::to_string(o.green_score) +
                                  ":" + std::to_string(o.blue_score) + " after " + std::to_string(o.ticks) +
                                  " ticks, the recording " + std::to_string(r.green_score) + ":" +
                                  std::to_string(r.blue_score) + " after " + std::to_string(r.ticks));
}

void player_reset() { p = player{}; }

}  // namespace part
}  // namespace pc::replay
