// SPDX-License-Identifier: GPL-2.0-or-later
// Whole runs of the game on the headless backend with scripted keys, recorded or played
// back, and what they looked like at every tick: for the round trip, the golden
// recordings and their maker.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/headless/headless.h"
#include "replay/fast_player.h"

namespace replay_support {

constexpr int up = 72, down = 80, left = 75, right = 77, escape = 27, enter = 13, space = 32;

constexpr int ctrl_break = -1;

struct scripted_key {
  std::uint64_t at_ms;
  int ascii;     // 0 for an extended key, ctrl_break for Ctrl-Break
  int scan = 0;  // an extended key's scan code
};

struct scenario {
  std::string name;
  pc::headless::machine machine;
  std::vector<scripted_key> keys;
  // after_match[i]: keys at times counted from the end of match i + 1 (found by playing
  // the scenario up to there first).
  std::vector<std::vector<scripted_key>> after_match;
};

// The screen, the clock and the speaker at the end of one tick.
struct tick_snapshot {
  std::uint64_t at_ms;
  std::uint64_t screen;
  std::vector<pc::headless::speaker_event> speaker;  // since the tick before
  bool operator==(const tick_snapshot&) const = default;
};

struct run_result {
  std::vector<replay::match_result> matches;
  std::uint64_t screen = 0;          // where the run ended
  std::uint64_t last_match_end_ms = 0;
  std::vector<tick_snapshot> ticks;  // when asked for
  std::vector<pc::headless::speaker_event> speaker_after;  // after the last tick
  std::string end;                   // how it ended, in words
};

// The scenario played live; recorded to `record_path` unless it is empty. The run ends
// when the game ends, at the break, or where the script has no key left for a getch
// (the recording then ends with an end mark as a program ended normally).
run_result run_live(const scenario& s, const std::string& record_path, bool snapshots);

// The recording at `path` played back headless, the same way --fast does.
run_result run_playback(const std::string& path, bool snapshots, replay::fast_result* fast = nullptr);

// The scenarios the golden recordings are made of.
std::vector<scenario> golden_scenarios();
// Where the golden recordings are kept in the source tree.
std::string golden_dir();

std::vector<std::uint8_t> read_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::string read_text(const std::string& path);
// A fresh file name in the test's temporary folder.
std::string temp_path(const std::string& name);

}  // namespace replay_support
