// SPDX-License-Identifier: GPL-2.0-or-later
// The random source and the clock that seeds it.
#pragma once

namespace pc {

// Round set-up, opening turns, arena events: 0 to 32767. The 32-bit state becomes
// state * 22695477 + 1 and bits 16 to 30 of the new state are the result.
int rand();
// state := seed.
void srand(unsigned seed);
// An integer 0 to n - 1: rand() * n / 32768 with a 32-bit product.
int random(int n);
// Seconds since 1 January 1970.
long time(long* out);
// Start-up, menu, round set-up: srand with the low 16 bits of time(0).
void randomize();

}  // namespace pc
