// SPDX-License-Identifier: GPL-2.0-or-later
// Watching a recording: what each watching key does, and where the playback is to go.
// Pure code, the same for every host: the window and the page read the PC's keys (a
// byte, or 0 and a scan code) and hand them here; the player (player.cpp) then plays
// at the speed and to the target this gives. Pause is the host's own, as in play.
#pragma once

#include <cstdint>
#include <string>

namespace replay::watching {

enum class action {
  none,            // not a watching key: dropped
  faster,          // +
  slower,          // -
  ahead,           // Right: 10 s of game time later
  back,            // Left: 10 s of game time earlier
  next_round,      // PageDown
  previous_round,  // PageUp
  start,           // Home
  next_match,      // N
  quit,            // Escape
};

// A key as the PC's keyboard gives it: an ASCII byte, or (after a 0) a scan code.
action action_of_byte(int byte);
action action_of_scan_code(int scan);

// The speeds, slowest first: 1/4x, 1/2x, 1x, 2x, 4x ... 64x, then as fast as it goes.
using speed = int;
inline constexpr speed slowest = 0;
inline constexpr speed normal_speed = 2;
inline constexpr speed fastest = 9;  // no waits at all
speed faster(speed s);
speed slower(speed s);
// The tones sound only at the recording's own pace.
bool tones_heard(speed s);
// How long a wait of `ms` of the game's time lasts at speed `s`, in microseconds of
// the host's clock; 0 as fast as it goes.
std::uint64_t wait_us(speed s, std::uint32_t ms);
// "1/4x", "1x", "64x", "fastest".
std::string speed_text(speed s);

// Where a playback is. Each count only grows as it plays; `game_ms` is the game's own
// time since the playback began (its waits, as recorded), whatever the speed.
struct position {
  std::uint32_t matches = 0;        // begun
  std::uint32_t rounds = 0;         // begun, in all matches
  std::uint32_t match_rounds = 0;   // begun in the current match
  bool in_match = false;
  std::uint64_t game_ms = 0;
};

// Where to go: the first wait of the game at which every count is at least this.
struct target {
  std::uint32_t matches = 0;
  std::uint32_t rounds = 0;
  std::uint64_t game_ms = 0;
};

// A jump of Right and Left.
inline constexpr std::uint64_t jump_ms = 10000;

bool reached(const position& at, const target& t);
// The target lies where the playback has been already (or is): it plays from the
// start again to reach it, for the game can only go forwards.
bool behind(const position& at, const target& t);

// The target of a moving action from `at`; false for an action that does not move.
bool target_of(action a, const position& at, target& t);
// --match N: the first wait of match N.
target match_start(std::uint32_t match);

// The watcher's whole state, and a key's effect on it.
struct state {
  speed pace = normal_speed;
  bool seeking = false;  // a target is set and not reached yet
  target to{};
  bool quit = false;
  bool rewind = false;  // the target is behind: the player plays from the start, then
                        // clears this
};
// What `a` does at `at`.
void apply(state& s, action a, const position& at);
// The wait at `at` begins: the target, if set, may be reached there.
void wait_begins(state& s, const position& at);
// How long a wait of `ms` lasts now: 0 while seeking.
std::uint64_t wait_us(const state& s, std::uint32_t ms);
bool tones_heard(const state& s);

// The position for the window's title: "match 2, round 3, 1:05, 2x".
std::string position_text(const position& at, speed s);

}  // namespace replay::watching
