// SPDX-License-Identifier: GPL-2.0-or-later
// sk --replay FILE --fast: the recording played on the headless backend as fast as it
// goes, with the outcome of every match and a hash of the last screen.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "replay/format.h"
#include "replay/session.h"

namespace replay {

struct match_result {
  int green_score = 0;
  int blue_score = 0;
  std::uint64_t ticks = 0;
  bool over = false;  // won or left with Escape; false when the playback stopped in it
  std::uint64_t screen = 0;  // hash of the screen as the match ended
};

struct fast_result {
  std::vector<match_result> matches;
  std::uint64_t screen = 0;      // hash of the screen where the playback ended
  bool stopped = false;          // the recording ran out, diverged or ended by its end mark
  replay::stop_kind stop = replay::stop_kind::ended;
  std::string message;           // why it stopped, or how the program ended
  int program_exit_code = 0;     // when the game ended by itself
};

// Plays a checked recording from a fresh headless machine. `each_tick`, if given, runs
// after every tick (tests look at the screen and the speaker there).
fast_result play_fast(std::vector<std::uint8_t> file, const replay::summary& s,
                      const std::function<void()>& each_tick = {});

// A watched playback on the headless machine: `at_wait` runs at every wait the game
// begins once a seek is over, and may seek (session.h: watch, seek_to), also to a point
// behind, which plays from the start again. The matches are those of the last run
// from the start.
fast_result play_watched(std::vector<std::uint8_t> file, const replay::summary& s, const std::function<void()>& at_wait);

// What --fast prints: a line per match, the screen hash, how it ended.
std::string report(const fast_result& r);

// 0 when the playback reached the recording's end; 2 when it ran out early or went
// another way than the recording.
int exit_status(const fast_result& r);

// The whole of sk --replay FILE --fast: load, play, print. Returns the exit status.
int run_fast(const std::string& path);

// sk-replay --summary FILE...: what the check of each file found, one line of
// name=value, or "FILE: refused" (for the tests' reader written from the format's
// document); 2 when one is refused.
int print_summary(const std::string& path);

}  // namespace replay
