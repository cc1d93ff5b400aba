// SPDX-License-Identifier: GPL-2.0-or-later
// The player: every question of the game is answered from the next record, which must
// be of the kind asked; where it is not (or the file ends) the playback stops, so a
// file can never make the game play something other than what the recording holds.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "replay/parts.h"
#include "replay/tap.h"
#include "replay/session.h"
#include "pc/timing.h"
#include "replay/state_hash.h"
#include "rules/texts.h"

namespace replay {
namespace {

constexpr int escape_key = 27;
constexpr std::uint64_t us_per_ms = 1000;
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
  int version = format_version_1;
  std::uint32_t waits = 0;       // delays begun since the last question answered
  bool ending = false;           // the end mark is being played: its own waits pass by
  // Watched: the speed and target of the watching keys; the game's time so far.
  watching::state watch;
  std::uint64_t game_ms = 0;
  bool again = false;               // played from the start again, the target not reached yet
  std::uint64_t last_look_ms = ~std::uint64_t{0};  // the live keys last looked at
};
player p;

std::string place() {
  const progress& w = where();
  if (!w.in_match) return w.matches == 0 ? "before the first match" : "after match " + std::to_string(w.matches);
  return "in match " + std::to_string(w.matches) + " at tick " + std::to_string(w.match_ticks);
}

// Version 2's way to say where a playback parts from its recording.
std::string point() {
  const progress& w = where();
  if (!w.in_match)
    return w.matches == 0 ? "before the first match" : "after match " + std::to_string(w.matches) + ", tick 0";
  return "match " + std::to_string(w.matches) + ", round " + std::to_string(w.rounds) + ", tick " +
         std::to_string(w.match_ticks);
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
    case tag::state: return "a state record";
    case tag::language: return "the language record";
    case tag::choices: return "the choices record";
  }
  return "a record";
}

[[noreturn]] void game_differs(const std::string& why) {
  stop(stop_kind::diverged, point() + ": the game differs from the recording (" + why + ")");
}

[[noreturn]] void ran_out() {
  if (p.sum.cut) stop(stop_kind::ran_out, point() + ": " + p.sum.cut_message + "; it plays up to there");
  stop(stop_kind::ran_out, "the recording ends early, " + place() + ", with no end mark (it was cut off)");
}

// The record at the read position, without taking it; records of a later version are
// passed by. False at the end of the file.
bool peek_from(std::size_t from, event& e, std::size_t& after) {
  after = from;
  while (after < p.file.size()) {
    std::string error;
    if (!read_event(p.file, after, e, error, p.version)) stop(stop_kind::diverged, error);
    if (!e.skipped) return true;
  }
  return false;
}
bool peek(event& e, std::size_t& after) { return peek_from(p.pos, e, after); }

std::string hash_words(std::uint64_t h) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// A state record against the game's state now.
void check_state(const event& e, state_point point_expected) {
  const progress& w = where();
  const state_info expect{point_expected, w.matches, w.in_match ? w.rounds : 0, w.in_match ? w.match_ticks : 0,
                          ::replay::state_hash(::replay::last_tick_records())};
  const state_info& r = e.state;
  if (r.point != expect.point || r.match != expect.match || r.round != expect.round || r.tick != expect.tick)
    game_differs("the recording's state record at byte " + std::to_string(e.offset) + " is of match " +
                 std::to_string(r.match) + ", round " + std::to_string(r.round) + ", tick " + std::to_string(r.tick));
  if (r.hash != expect.hash)
    game_differs("state hash " + hash_words(expect.hash) + ", the recording's " + hash_words(r.hash));
}

// The end mark reached: the playback stops as the recorded program did.
[[noreturn]] void play_end_mark(const event& e) {
  p.pos = e.offset;  // every later question stops here again
  if (e.reason == end_reason::exit)
    stop(stop_kind::diverged, p.version >= 2 ? point() + ": the game differs from the recording (it goes on where the recorded program ended)"
                                             : "the game goes on where the recorded program ended, " + place());
  stop(stop_kind::ended,
       std::string("the recording ends here, where the program was ended by ") + describe(e.reason) + ", " + place());
}

// Version 2: the state record before an end mark, then the end mark.
[[noreturn]] void play_end(const event& first, std::size_t after) {
  event e = first;
  if (e.kind == tag::state) {
    if (e.state.point != state_point::end) game_differs("the recording has the state of a round's end there");
    check_state(e, state_point::end);
    p.pos = after;
    if (!peek(e, after)) ran_out();
    if (e.kind != tag::end) game_differs("no end mark after the end's state record");
  }
  play_end_mark(e);
}

// The next record; at the end of the file or at the end mark the playback stops.
event next() {
  event e;
  std::size_t after = 0;
  if (!peek(e, after)) ran_out();
  if (p.version >= 2 && (e.kind == tag::end || (e.kind == tag::state && e.state.point == state_point::end))) {
    const end_info* mark = nullptr;
    event m = e;
    std::size_t after_mark = after;
    if (e.kind == tag::state && !peek_from(after, m, after_mark)) ran_out();
    if (m.kind == tag::end) mark = &m.end;
    // Ended in a wait that has not come yet, or after more waits than the game made.
    if (mark && (mark->place == end_place::in_wait || mark->waits > p.waits))
      game_differs("the recorded program ended in a wait, the game asks the platform something first");
    play_end(e, after);
  }
  p.pos = after;
  if (e.kind == tag::end) {
    play_end_mark(e);
  }
  return e;
}

[[noreturn]] void differs(const event& e, const char* asked) {
  if (p.version >= 2)
    game_differs(std::string("it ") + asked + " where the recording has " + name_of(e.kind) + " at byte " +
                 std::to_string(e.offset));
  stop(stop_kind::diverged, std::string("the game ") + asked + " where the recording has " + name_of(e.kind) +
                                " (byte " + std::to_string(e.offset) + "), " + place());
}

// The game's own answer differs from the recorded one (display, settings, outcome).
[[noreturn]] void differs_because(const std::string& why) {
  if (p.version >= 2) game_differs(why);
  stop(stop_kind::diverged, why);
}

[[noreturn]] void differs_in_polls(const char* what) {
  if (p.version >= 2) game_differs(std::string(what) + " where the recording has keyboard polls");
  stop(stop_kind::diverged, std::string(what) + " where the recording has keyboard polls, " + place());
}

watching::position position_now() {
  const progress& w = where();
  return watching::position{w.matches, w.all_rounds, w.rounds, w.in_match, p.game_ms};
}

// A watching key's effect; a target behind starts the game again.
void act(watching::action a) {
  const watching::state before = p.watch;
  watching::apply(p.watch, a, position_now());
  if (!p.watch.rewind) return;
  p.watch.rewind = false;
  if (!p.options.can_rewind) {
    p.watch = before;  // no way back: the key is dropped
    return;
  }
  throw rewind{};
}

// Live keys in the window are read and dropped; Escape stops the playback; watched, the
// watching keys act. Looked at once a millisecond of the host's clock at most: a seek
// or a fast speed polls millions of times a second, and a look costs the window's upkeep.
void drain_live(const live_keyboard& live) {
  // Keys typed during a seek wait for its end: they move from where it lands, not from
  // wherever the game passes on its way there.
  if (p.options.watching && p.watch.seeking) return;
  const std::uint64_t now = live.now_ms();
  if (now == p.last_look_ms) return;
  p.last_look_ms = now;
  while (live.kbhit() != 0) {
    const int byte = live.getch();
    if (p.after_zero) {
      p.after_zero = false;  // an extended key's scan code, whatever its value
      if (p.options.watching) act(watching::action_of_scan_code(byte));
      continue;
    }
    if (byte == 0) {
      p.after_zero = true;
      continue;
    }
    if (byte == escape_key) stop(stop_kind::escape, "playback stopped with Escape, " + place());
    if (p.options.watching) act(watching::action_of_byte(byte));
  }
}

// A recorded wait passed on the headless clock: the game's time goes on by it.
void pass_time(std::uint32_t ms) {
  p.game_ms += ms;
  if (p.options.pass_time) p.options.pass_time(ms);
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
  p.version = s.head.format_version;
  if (s.cut) p.file.resize(s.whole_bytes);
  // The texts the recording was made with, whatever the player's own settings say: a
  // text of another language draws other pixels, and the game would differ.
  if (const sk::game_texts* texts = sk::texts_of_language(s.language.empty() ? "cs" : s.language))
    sk::use_texts(*texts);
  // The choices the recorded game recalled at its start, and none kept by this player.
  pc::keep_choices_with(pc::choice_keeper{}, s.has_choices ? &s.choices : nullptr);
  p.active = true;
}

void restart_playback() {
  part::progress_reset();
  ::replay::forget_last_tick();
  p.active = true;
  p.pos = p.sum.head.size;
  p.polls_left = 0;
  p.waits = 0;
  p.ending = false;
  p.game_ms = 0;
  p.again = true;
  p.watch.seeking = true;  // to the target set, or to the first wait when none was
}

int run_watched(int (*game)(), const std::function<void()>& reset_machine) {
  for (;;) {
    try {
      return game();
    } catch (const rewind&) {
      reset_machine();
      restart_playback();
    }
  }
}

watching::position watched_position() { return position_now(); }
watching::speed watched_speed() { return p.watch.pace; }
bool seeking() { return p.active && p.watch.seeking; }

void watch(watching::action a) {
  if (p.active) return act(a);
  // Held at the end: only the speed, and a target behind it, mean anything there.
  watching::state s = p.watch;
  watching::apply(s, a, position_now());
  if (s.seeking && !s.rewind) return;
  p.watch = s;
  if (!p.watch.rewind) return;
  p.watch.rewind = false;
  throw rewind{};
}

void seek_to(const watching::target& t) {
  const watching::position at = position_now();
  p.watch.to = t;
  p.watch.seeking = true;
  if (!watching::behind(at, t)) return;
  throw rewind{};
}

void hold_playback() {
  p.active = false;
  p.watch.seeking = false;
  p.again = false;
}

bool read_file(const char* path, std::vector<std::uint8_t>& bytes, std::string& error) {
  bytes.clear();
  // Without blocking: a FIFO nobody writes to, or a device, must not hang the start.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = S_ISDIR(st.st_mode) ? "a directory, not a recording" : "not a regular file, so not a recording";
    return false;
  }
  // One byte more than a recording may hold tells a file that is too large. The
  // buffer starts at the file's size (and a byte), not at the most a file may hold:
  // filling 16 MB would take longer than playing most recordings; it grows if the
  // file does while it is read.
  const std::size_t limit = max_file_bytes + 1;
  const auto size_now = static_cast<std::size_t>(st.st_size);
  bytes.resize(size_now < limit ? size_now + 1 : limit);
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      if (bytes.size() == limit) break;
      bytes.resize(bytes.size() * 2 < limit ? bytes.size() * 2 : limit);
    }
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
    p.waits = 0;
    --p.polls_left;
    return 0;
  }
  const event e = next();
  p.waits = 0;
  if (e.kind == tag::polls) {
    p.polls_left = e.polls - 1;
    return 0;
  }
  if (e.kind == tag::poll_key) return 1;
  differs(e, "polls the keyboard");
}

int play_getch(const live_keyboard& live) {
  if (p.options.live_keys) drain_live(live);
  if (p.polls_left > 0) differs_in_polls("the game reads a key");
  const event e = next();
  p.waits = 0;
  if (e.kind != tag::key) differs(e, "reads a key");
  if (p.options.live_keys)
    wait_in_window(live, e.wait_ms);
  else if (e.wait_ms > 0)
    pass_time(e.wait_ms);
  return e.byte;
}

long play_clock() {
  if (p.polls_left > 0) differs_in_polls("the game reads the clock");
  const event e = next();
  p.waits = 0;
  if (e.kind != tag::clock) differs(e, "reads the clock");
  return static_cast<long>(e.clock);
}

void play_display(const display_info& d) {
  if (p.polls_left > 0) differs_in_polls("the game opens the display");
  const event e = next();
  p.waits = 0;
  if (e.kind != tag::display) differs(e, "opens the display");
  const display_info& r = e.display;
  if (r.ok != d.ok || r.width != d.width || r.height != d.height || r.max_colour != d.max_colour) {
    auto text = [](const display_info& x) {
      return x.ok ? std::to_string(x.width) + " x " + std::to_string(x.height) + " in " +
                        std::to_string(x.max_colour + 1) + " colours"
                  : std::string("no display");
    };
    // Not the game differing: this machine has no display to play it on.
    if (!d.ok) stop(stop_kind::diverged, "no display can be opened here to play it back on; it was recorded on " + text(r));
    differs_because("the display is " + text(d) + ", the recording was made on " + text(r));
  }
}

void play_match(const match_settings& s) {
  if (p.polls_left > 0) differs_in_polls("a match begins");
  const event e = next();
  if (e.kind != tag::match) differs(e, "begins a match");
  const match_settings& r = e.match;
  if (r.sound_on != s.sound_on || r.arena_size != s.arena_size || r.obstacle_level != s.obstacle_level ||
      r.speed_level != s.speed_level || r.slow_points_on != s.slow_points_on || r.control_mode != s.control_mode ||
      r.tick_delay != s.tick_delay)
    differs_because("match " + std::to_string(where().matches) + " begins with " + settings_text(s) +
                    ", the recording with " + settings_text(r));
}

void play_outcome(const outcome_info& o) {
  if (p.polls_left > 0) differs_in_polls("a match ends");
  const event e = next();
  if (e.kind != tag::outcome) differs(e, "ends a match");
  const outcome_info& r = e.outcome;
  if (r.green_score != o.green_score || r.blue_score != o.blue_score || r.ticks != o.ticks)
    differs_because("match " + std::to_string(where().matches) + " ends " + std::to_string(o.green_score) +
                                  ":" + std::to_string(o.blue_score) + " after " + std::to_string(o.ticks) +
                                  " ticks, the recording " + std::to_string(r.green_score) + ":" +
                                  std::to_string(r.blue_score) + " after " + std::to_string(r.ticks));
}

void play_state(state_point point_now) {
  if (p.version < 2) return;
  if (p.polls_left > 0) differs_in_polls("a state is hashed");
  const event e = next();
  if (e.kind != tag::state) differs(e, "hashes its state");
  check_state(e, point_now);
}

void play_wait_begins(const live_keyboard* live) {
  if (p.options.watching && !p.ending) {
    const bool was_seeking = p.watch.seeking;
    watching::wait_begins(p.watch, position_now());
    if (!p.watch.seeking) {
      p.again = false;
      if (was_seeking && live) p.last_look_ms = ~std::uint64_t{0};  // keys typed during the seek act now
      if (p.options.at_wait) p.options.at_wait();
    }
  }
  if (p.ending || p.version < 2) return;
  ++p.waits;
  if (p.polls_left > 0) return;
  event e;
  std::size_t after = 0;
  if (!peek(e, after)) return;
  event m = e;
  std::size_t after_mark = after;
  if (m.kind == tag::state && (m.state.point != state_point::end || !peek_from(after, m, after_mark))) return;
  if (m.kind != tag::end) return;
  const end_info& mark = m.end;
  const bool here = mark.place == end_place::in_wait ? mark.waits == p.waits : mark.waits + 1 == p.waits;
  if (!here) return;
  if (mark.reason == end_reason::exit && mark.place == end_place::in_wait)
    game_differs("the recorded program ended normally, in a wait");
  // The wait in progress, as far as it went; the screen is the one it showed.
  p.ending = true;
  if (mark.place == end_place::in_wait && mark.into_ms > 0) {
    if (p.options.live_keys && live)
      wait_in_window(*live, mark.into_ms);
    else
      pass_time(mark.into_ms);
  }
  play_end(e, after);
}

void play_program_ends() {
  if (p.version < 2 || p.ending) return;
  if (p.polls_left > 0) differs_in_polls("the program ends");
  event e;
  std::size_t after = 0;
  if (!peek(e, after)) ran_out();
  event m = e;
  std::size_t after_mark = after;
  if (m.kind == tag::state && !peek_from(after, m, after_mark)) ran_out();
  if (m.kind != tag::end || m.end.reason != end_reason::exit)
    game_differs("the program ends where the recording has " + std::string(name_of(m.kind)) + " at byte " +
                 std::to_string(m.offset));
  if (m.end.waits != p.waits || m.end.place != end_place::question)
    game_differs("the program ends after " + std::to_string(p.waits) + " waits, the recorded one after " +
                 std::to_string(m.end.waits));
  if (e.kind == tag::state) {
    if (e.state.point != state_point::end) game_differs("the recording has the state of a round's end there");
    check_state(e, state_point::end);
  }
  p.pos = after_mark;
  p.ending = true;
}

std::uint64_t play_wait_us(std::uint16_t ms) {
  p.game_ms += ms;
  if (!p.options.watching) return static_cast<std::uint64_t>(ms) * us_per_ms;
  return watching::wait_us(p.watch, ms);
}

bool play_tones_heard() { return !p.options.watching || watching::tones_heard(p.watch); }
bool play_unseen() { return p.again; }

void player_reset() { p = player{}; }

}  // namespace part
}  // namespace replay
