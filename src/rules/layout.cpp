// SPDX-License-Identifier: GPL-2.0-or-later
#include "rules/layout.h"

#include "pc/graphics.h"

namespace sk {

// The grid is zero until compute_layout has read the screen's size; the division drops the
// remainder, so 639 gives 6.
std::int16_t unit_x = 0;
std::int16_t unit_y = 0;
std::int16_t max_x = 0;

void compute_layout() {
  unit_x = static_cast<std::int16_t>(pc::getmaxx() / 100);
  unit_y = static_cast<std::int16_t>(pc::getmaxy() / 100);
  max_x = static_cast<std::int16_t>(pc::getmaxx());
}

}  // namespace sk
