// SPDX-License-Identifier: GPL-2.0-or-later
// Control of the headless backend, for tests and benchmarks: a virtual clock that
// delay advances at once, keys scripted at virtual times, a log of speaker changes,
// an in-memory screen and text cells, and an injectable clock for randomize.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pc::headless {

struct machine {
  int width = 640;             // 640
  int height = 480;            // 480 or 350
  int max_colour = 15;         // 15, or 1 for a two-colour display, or 3
  bool graphics_fail = false;  // initgraph fails with graphresult -2
  long clock_seconds = 0;      // what time(0) answers; it advances with the virtual clock
};

// A fresh machine: time 0, no keys, empty logs, graphics closed, console raw,
// rand state 1, no break handler.
void reset(const machine& m = {});

// Keys: each arrives in the keyboard buffer at virtual time `at_ms`. The buffer holds
// 15 keys; a key arriving when it is full is dropped. An extended key is one key of the
// buffer that getch gives as 0 and then `scan`.
void key_at(std::uint64_t at_ms, int ascii);
void extended_key_at(std::uint64_t at_ms, int scan);
void text_at(std::uint64_t at_ms, const std::string& text);  // one key per character
// Ctrl-Break pressed at `at_ms`: the next kbhit at or after it runs the handler.
void break_at(std::uint64_t at_ms);

// The virtual clock in milliseconds since reset.
std::uint64_t now_ms();

// Every sound/nosound call, in order.
struct speaker_event {
  std::uint64_t at_ms;
  bool on;                 // false for nosound
  std::uint16_t frequency; // as passed to sound (0 for nosound)
  bool operator==(const speaker_event&) const = default;
};
const std::vector<speaker_event>& speaker_log();
// Forgets the log (long runs with sound on would otherwise grow it without end).
void clear_speaker_log();
// Whether the speaker sounds now, and the divisor of its tone (1193181 / f).
bool speaker_on();
unsigned speaker_divisor();

// Everything printf/cprintf sent to standard output (all modes), as bytes.
const std::string& stdout_text();

// Ran out of scripted keys in getch (the test ends there), or the program ended.
struct program_end {
  int code;           // exit code
  bool by_break;      // the break handler returned 0
  bool keys_ran_out;  // getch had nothing left to wait for
};

// Called at every delay, before the clock advances by `ms`: a test can look at the
// screen as it stands during each pause.
void on_delay(std::function<void(std::uint16_t ms)> observer);

// Called when a Ctrl-Break is about to run the break handler: a test can look at the
// screen as the break found it.
void on_break(std::function<void()> observer);

// rand() calls since reset, for tests that count the draws of each tick.
std::uint64_t rand_calls();

// The clock runs on by `ms` without a delay (no observer): a recorded wait for a key
// given again in a headless playback. Keys whose time comes arrive.
void pass_time(std::uint32_t ms);

// Keys still waiting in the buffer (an extended key counts once; a pending second
// byte counts as one).
int keys_waiting();

}  // namespace pc::headless
