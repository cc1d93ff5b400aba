// SPDX-License-Identifier: GPL-2.0-or-later
// The layout grid, computed once right after the display check and never changed.
#pragma once

#include <cstdint>

namespace sk {

extern std::int16_t unit_x;  // getmaxx() / 100: 6 on a 640-wide screen
extern std::int16_t unit_y;  // getmaxy() / 100: 4 at 480 rows, 3 at 350
extern std::int16_t max_x;   // getmaxx(): 639

void compute_layout();

}  // namespace sk
