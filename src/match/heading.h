// SPDX-License-Identifier: GPL-2.0-or-later
// Headings and turns. 1 up, 2 right, 3 down, 4 left; y grows downwards.
#pragma once

#include <cstdint>

namespace sk {

struct step {
  std::int16_t dx, dy;
};

constexpr step heading_step(std::int16_t heading) {
  switch (heading) {
    case 1: return {0, -1};
    case 2: return {1, 0};
    case 3: return {0, 1};
    default: return {-1, 0};
  }
}

constexpr void turn_right(std::int16_t& heading) {
  heading = static_cast<std::int16_t>(heading + 1);
  if (heading == 5) heading = 1;
}

constexpr void turn_left(std::int16_t& heading) {
  heading = static_cast<std::int16_t>(heading - 1);
  if (heading == 0) heading = 4;
}

}  // namespace sk
