// SPDX-License-Identifier: GPL-2.0-or-later
// Timing services: the game's only pacing is these blocking waits.
#pragma once

#include <cstdint>

namespace pc {

// Title, ticks, tones, end screens, exit sequence: waits `ms` milliseconds.
void delay(std::uint16_t ms);

}  // namespace pc
