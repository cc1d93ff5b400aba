// SPDX-License-Identifier: GPL-2.0-or-later
// Fewer wake-ups at fast ticks: nothing outside sees a tick until a frame is shown, a
// key is read or a tone reaches the stream, so a delay may sleep past its deadline, up
// to the next of those, and the delays after it then return at once (the pace makes up
// the lag: pc/pace.h) until the game's time has caught up with the clock. The ticks are
// the same; they run in a short burst after the wake-up. A key at the display wakes the
// sleep at once. While the game runs behind, its looks at the display wait (a key read
// then would be seen in a tick before it came), and a frame takes the beat by the game's
// own time. Pure: times in microseconds of the game's clock. Used by timing.cpp and
// waits.cpp.
#pragma once

#include <cstdint>

namespace pc::sdl {

// How far past its deadline a delay may sleep while no tone is being streamed: a few
// ticks at the fastest speed, well within the pace's lag that is made up.
constexpr std::uint64_t run_behind_quiet_us = 8000;
// The same while the audio device takes the game's tones: the stream places each change
// at least 4 ms behind real time (stream_clock.h), and a change made late by this much
// still leaves half of that room for a thread that wakes late on a busy machine.
constexpr std::uint64_t run_behind_sounding_us = 2000;
// A burst of ticks takes microseconds; one that has not caught up after this long of the
// clock (the game is in some loop of its own) looks at the display all the same.
constexpr std::uint64_t burst_grace_us = 1000;

// When a delay ending at `deadline_us` and `length_us` long may wake: at the end of a
// later tick of the same length (the ticks between then run at once), as many ticks on
// as `allowed_us` holds, but not at or past the first beat of the frame grid
// (`last_beat_us` + whole `period_us`) after the deadline: the tick before that beat has
// then run and its frame is handed over before the beat, to be shown on it. No grid yet
// (`period_us` 0), or the beat within the next tick: at the deadline.
std::uint64_t wake_after(std::uint64_t deadline_us, std::uint64_t length_us, std::uint64_t last_beat_us,
                         std::uint64_t period_us, std::uint64_t allowed_us);

// The game woke at `woke_us` from a sleep past a deadline. At `now_us`, with the game's
// time at `game_us` after a delay of `tick_us`: true while the ticks are still to catch
// up to the wake-up (this tick's end is at or before it), so the display is not looked
// at in this tick.
bool running_behind(std::uint64_t woke_us, std::uint64_t game_us, std::uint64_t tick_us, std::uint64_t now_us);

}  // namespace pc::sdl
