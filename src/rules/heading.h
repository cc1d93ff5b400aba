// SPDX-License-Identifier: GPL-2.0-or-later
// Headings and turns; y grows downwards.
#pragma once

#include <cstdint>

namespace sk {

// Numbers the headings clockwise from 1, so that a turn is one step up or down with a wrap at the
// ends.
constexpr std::int16_t heading_up = 1;
constexpr std::int16_t heading_right = 2;
constexpr std::int16_t heading_down = 3;
constexpr std::int16_t heading_left = 4;

struct step {
  std::int16_t dx, dy;
};

constexpr step heading_step(std::int16_t heading) {
  switch (heading) {
    case heading_up: return {0, -1};
    case heading_right: return {1, 0};
    case heading_down: return {0, 1};
    // Left shares the default, so a value outside 1 to 4 steps left too.
    default: return {-1, 0};
  }
}

constexpr void turn_right(std::int16_t& heading) {
  heading = static_cast<std::int16_t>(heading + 1);
  // Left (4) plus 1 is 5, which wraps to up (1).
  if (heading == heading_left + 1) heading = heading_up;
}

constexpr void turn_left(std::int16_t& heading) {
  heading = static_cast<std::int16_t>(heading - 1);
  if (heading == heading_up - 1) heading = heading_left;
}

}  // namespace sk
