// SPDX-License-Identifier: GPL-2.0-or-later
// The six tone sequences on the speaker.
#pragma once

#include <cstdint>

namespace sk {

void menu_beep(std::int16_t sound_on);
void tick_click(std::int16_t sound_on, std::int16_t tick_delay);
void zvuk();   // the crash tone; called only with sound on
void zvuk2();  // the victory tone; called only with sound on
void rising_sweep(std::int16_t sound_on);
void closing_sweep(std::int16_t sound_on);

}  // namespace sk
