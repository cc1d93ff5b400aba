// SPDX-License-Identifier: GPL-2.0-or-later
// Starting a recording or a playback, and watching the matches: for the programs
// (sk, sk-replay) before they run the game, and for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "replay/format.h"
#include "replay/watching.h"

namespace replay {

// sk --record: creates (or empties) `path` and writes the header. From then on every
// answer is written as it is given; the end mark follows at exit, at Ctrl-Break's end
// and on a fatal signal. False and a one-line reason when the file cannot be written.
bool start_recording(const char* path, int rules_version, const char* game_version, std::string& error);
// The same, where there is no file (the page): each whole record goes to `into` as it
// would go to the file, in one call.
using record_sink = void (*)(const std::uint8_t* bytes, std::size_t size);
bool start_recording_into(record_sink into, int rules_version, const char* game_version, std::string& error);
// The end mark and the file closed (tests, and the exit handler of start_recording).
void finish_recording(end_reason reason);

// Why a playback stops before the game ends by itself.
enum class stop_kind {
  ended,     // the recording's end mark: the program was ended there (Ctrl-Break, signal)
  ran_out,   // the file ends with no end mark: the recording was cut off
  diverged,  // the game asked what the recording does not hold there
  escape,    // Escape typed during a playback in the window
};

struct playback_options {
  // The real window: live keys are read, and dropped, so Escape can stop the playback;
  // a recorded wait in getch is waited for again.
  bool live_keys = false;
  // Headless: a recorded wait in getch passes on the virtual clock (may be empty).
  std::function<void(std::uint32_t ms)> pass_time;
  // Called when the playback cannot go on; it must not return (throw, or end the program).
  std::function<void(stop_kind kind, const std::string& message)> stop;
  // Watched (with live_keys): the live keys are the watching keys (replay/watching.h)
  // and the game plays at the speed they choose; Escape stops as without.
  bool watching = false;
  // Watched: at every wait the game begins once a seek is over (where it shows what it
  // drew): the window's title, the tests.
  std::function<void()> at_wait;
  // Watched where nothing can be thrown through the game (the page): the keys that go
  // back to where it has been do nothing, for only a rewind gets there.
  bool can_rewind = true;
};

// Thrown through the game by a watched playback whose target lies behind: whoever runs
// the game resets the machine, calls restart_playback and runs the game again (as
// run_watched does).
struct rewind {};

// Runs `game` under the playback started: after each rewind `reset_machine` puts the
// machine back to its start and the game runs from the first record again, on to the
// target. Returns what the game returns.
int run_watched(int (*game)(), const std::function<void()>& reset_machine);
// The playback from its first record again (the speed and the target stay).
void restart_playback();

// Where a watched playback is, and how fast it goes.
watching::position watched_position();
watching::speed watched_speed();
bool seeking();
// As if the key of `a` was typed (the tests; the window's keys come this way too). May
// throw rewind.
void watch(watching::action a);
// Plays to `t` (from the start when it lies behind: may throw rewind).
void seek_to(const watching::target& t);
// The playback ended (the last screen is held): the keyboard's own answers again, the
// file kept for a rewind to an earlier point.
void hold_playback();

// sk --replay, sk-replay: plays `file` (already checked with check_recording) from the
// first record. The options' stop is called where the recording cannot answer.
void start_playback(std::vector<std::uint8_t> file, const summary& s, playback_options options);

// Back to the backend's own answers; closes a recording without an end mark (tests).
void reset();

// The matches as the game reports them (any mode).
struct match_observer {
  std::function<void(const match_settings&)> begins;
  std::function<void()> tick;
  std::function<void(int green_score, int blue_score, std::uint64_t ticks)> ends;
};
void observe(match_observer observer);

// Where the game is: matches begun, and ticks of the current one.
struct progress {
  std::uint32_t matches = 0;
  bool in_match = false;
  std::uint32_t rounds = 0;  // begun in the current match
  std::uint32_t all_rounds = 0;  // begun in all matches
  std::uint64_t match_ticks = 0;
  std::uint64_t total_ticks = 0;
};
const progress& where();

// Reads a file of at most max_file_bytes (plus one, to know it is larger). False and a
// one-line reason when it cannot be read.
bool read_file(const char* path, std::vector<std::uint8_t>& bytes, std::string& error);

}  // namespace replay
