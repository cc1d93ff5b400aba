// SPDX-License-Identifier: GPL-2.0-or-later
// The game's clock: monotonic, and standing still while the game is held, so that no
// time passes for the game while the process is stopped (job control). A delay in
// progress then resumes with what it had left, and the speaker's time stamps and the
// typematic repeat see no gap.
#pragma once

#include <cstdint>

namespace pc::sdl {

// Readings of the game's clock; any thread (the speaker's callback reads it too).
std::uint64_t game_clock_ns();
std::uint64_t game_clock_us();
// How far the game's clock is behind the system's monotonic clock: a wait that sleeps on
// the system clock until game time T sleeps until T + this.
std::uint64_t game_clock_lag_ns();
// The system's monotonic clock (CLOCK_MONOTONIC).
std::uint64_t system_clock_ns();

// Holding the clock: from hold to release no game time passes. Holds nest (a stop
// during a hold of another kind counts once). Async-signal-safe; callers must not run
// at the same time as each other: the job-control handlers run on the game's thread,
// and a caller on that thread outside a handler uses the blocking pair below.
void game_clock_hold(std::uint64_t system_now_ns);
void game_clock_release(std::uint64_t system_now_ns);
// The same from ordinary code on the game's thread: job-control signals are held back
// while the clock's record changes.
void game_clock_hold_now();
void game_clock_release_now();
// A stretch the game did not live through, noticed only afterwards (a SIGSTOP, which
// cannot be caught): its end is now, its start the clock's last reading before it (the
// speaker's callback reads the clock every 10 ms; without it, a sleep of the game's own
// may count in). Shorter gaps than `at_least_ns` are ordinary waits and are left alone.
// Async-signal-safe; on the game's thread, before it reads the clock again.
void game_clock_skip_unlived(std::uint64_t system_now_ns, std::uint64_t at_least_ns);

}  // namespace pc::sdl
