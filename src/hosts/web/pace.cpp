// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/web/pace.h"

namespace pc::web {

// Called at 100 with late_ms 4, a 10 ms delay is due at 106.
double delay_deadline(const pace& p, double now_ms, double ms) { return now_ms + ms - p.late_ms; }

void woke(pace& p, double deadline_ms, double now_ms) {
  const double late = now_ms - deadline_ms;
  // Replaced, not summed, since the deadline already took off the old lateness: 3 late keeps 3, 60
  // late keeps 0.
  p.late_ms = late >= -early_limit_ms && late <= catch_up_limit_ms ? late : 0.0;
}

void forget_lateness(pace& p) { p.late_ms = 0.0; }

double game_time(const pace& p, double now_ms) { return now_ms - p.late_ms; }

}  // namespace pc::web
