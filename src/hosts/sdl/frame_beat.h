// SPDX-License-Identifier: GPL-2.0-or-later
// When the window's regular frames fall due: on a fixed grid of the display's refresh
// period, the first frame ever anchoring it. The next beat is the last beat plus one
// period, never the last frame shown plus one, so the beat does not slip by the game's
// tick; a beat missed whole (the game was busy past it) is skipped, not made up.
// Pure: the waits (waits.cpp) hand the beats to the presenter.
#pragma once

#include <cstdint>

namespace pc::sdl {

// The refresh the window is painted at: the display's own, else this.
constexpr int default_refresh_hz = 60;
// Rates outside these are taken as the display's mistake, and the default used.
constexpr int lowest_refresh_hz = 24;
constexpr int highest_refresh_hz = 500;

// The period for a display that reports `reported_hz` (0: none), unless `asked` (the
// benchmarks' SK_REFRESH_HZ, a number of hertz) names one; in microseconds.
std::uint64_t refresh_period_us(int reported_hz, const char* asked);

struct frame_beat {
  std::uint64_t period_us = 0;
  std::uint64_t last_us = 0;         // the last beat taken
  std::uint64_t stood_until_us = 0;  // the end of the game's last wait: the picture stood until then
  bool anchored = false;
};

// A frame is waiting to be shown, and the game is about to wait from `now_us` to
// `until_us`: the beat it is shown at, if one falls by `until_us`; else false. A beat
// that went by since the game's last wait ended (in its work between two waits, or
// while the machine held it back) is this frame's, shown at once; one that went by
// inside that wait, while the picture stood, is gone. The beat is taken: the next
// comes a period later.
bool take_beat(frame_beat& b, std::uint64_t now_us, std::uint64_t until_us, std::uint64_t& show_at_us);
// Every wait, once its frame is seen to: the picture stands until `until_us` (UINT64_MAX:
// until a key, told again when the wait ends).
void wait_ends_at(frame_beat& b, std::uint64_t until_us);
// When the next beat falls, for a wait that wants to wake for it.
std::uint64_t next_beat(const frame_beat& b, std::uint64_t now_us);

}  // namespace pc::sdl
