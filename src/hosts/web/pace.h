// SPDX-License-Identifier: GPL-2.0-or-later
// How the page keeps the game's pace although the browser wakes it at whole
// milliseconds, and late: a timer fires up to 4 ms after it was asked to (more in a
// busy or hidden tab), so each delay ends at the time the game should have reached, not
// a fixed time after it was called. What a late wake-up lost is made up by the following
// delays, up to a limit; beyond it (a hidden tab, a long stall) the loss is forgotten
// and play goes on at its pace from where it is, with no burst of catch-up ticks. A
// wake-up a little early is made up too, by a longer next wait. Pure code: times come in.
#pragma once

namespace pc::web {

// Lateness beyond this is forgotten rather than made up (a few frames' worth).
inline constexpr double catch_up_limit_ms = 50.0;

// A wake-up up to this much before its time counts as on time (timers take whole ms).
inline constexpr double early_limit_ms = 0.5;

struct pace {
  double late_ms = 0.0;  // how far the game is behind its own time (below 0: ahead)
};

// delay(ms) called at `now`: the time the wait should end. The game's own work since it
// last woke counts as it does on a PC (it is in `now`); what the last wake-up was late
// is taken off this wait. At or before `now`: the delay ends at once.
double delay_deadline(const pace& p, double now_ms, double ms);
// The wait for `deadline` ended at `now` (at most early_limit_ms before it).
void woke(pace& p, double deadline_ms, double now_ms);
// A wait that is no part of the pace (a key wait), or the tab came back: start afresh.
void forget_lateness(pace& p);
// The game's own time at `now`: what sound and the clock go by.
double game_time(const pace& p, double now_ms);

}  // namespace pc::web
