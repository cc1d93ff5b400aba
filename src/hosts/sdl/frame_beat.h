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

// A beat that went by this little before the game began its wait went by in the
// game's work between two waits: the frame is shown at once, just late. A beat further
// back went by inside an earlier wait, while nothing changed: it is gone.
constexpr std::uint64_t late_by_at_most_us = 1000;

struct frame_beat {
  std::uint64_t period_us = 0;
  std::uint64_t last_us = 0;  // the last beat taken
  bool anchored = false;
};

// A frame is waiting to be shown, and the game is about to wait from `now_us` to
// `until_us`: the beat it is shown at, if one falls by `until_us` (it may be a little
// before `now_us` when the beat has just passed: then at once); else false. The beat
// is taken: the next comes a period later.
bool take_beat(frame_beat& b, std::uint64_t now_us, std::uint64_t until_us, std::uint64_t& show_at_us);
// When the next beat falls, for a wait that wants to wake for it.
std::uint64_t next_beat(const frame_beat& b, std::uint64_t now_us);

}  // namespace pc::sdl
