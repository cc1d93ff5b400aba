// SPDX-License-Identifier: GPL-2.0-or-later
// Speaker services: one square-wave tone at a time, or silence.
#pragma once

#include <cstdint>

namespace pc {

// The tone sequences: f <= 18 changes nothing; else the timer divisor becomes 1193181 / f,
// so a sounding tone changes pitch at once and a silent speaker is switched on.
void sound(std::uint16_t f);
// The tone sequences: silences the speaker.
void nosound();

}  // namespace pc
