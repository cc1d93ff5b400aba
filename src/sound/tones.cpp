// SPDX-License-Identifier: GPL-2.0-or-later
#include "sound/tones.h"

#include "pc/speaker.h"
#include "pc/timing.h"

namespace sk {

namespace {

// The speaker takes its frequency unsigned: a negative counter reaches it wrapped
// (-20 becomes 65516), a tone far above hearing.
void tone(std::int16_t f) { pc::sound(static_cast<std::uint16_t>(f)); }

}  // namespace

void menu_beep(std::int16_t sound_on) {
  if (sound_on != 0) tone(400);
  pc::delay(20);
  if (sound_on != 0) pc::nosound();
}

void tick_click(std::int16_t sound_on, std::int16_t tick_delay) {
  if (sound_on != 0) tone(200);
  pc::delay(static_cast<std::uint16_t>(tick_delay));
  if (sound_on != 0) pc::nosound();
}

void zvuk() {
  std::int16_t first = 500;
  std::int16_t second = 400;
  while (first > 100) {
    tone(first);
    // Replaces the first tone at once; from step 21 on it is 0 (ignored, so the first
    // tone is heard) and then negative (wrapped far above hearing): the tail is silent.
    tone(second);
    pc::delay(10);
    first = static_cast<std::int16_t>(first - 10);
    second = static_cast<std::int16_t>(second - 20);
  }
  pc::nosound();
}

void zvuk2() {
  std::int16_t first = 50;
  std::int16_t second = 200;
  while (first < 999) {
    tone(first);
    pc::delay(10);
    tone(second);
    pc::delay(7);
    first = static_cast<std::int16_t>(first + 10);
    second = static_cast<std::int16_t>(second + 5);
  }
  pc::nosound();
}

void rising_sweep(std::int16_t sound_on) {
  std::int16_t f = 400;
  while (f < 700) {
    if (sound_on != 0) tone(f);
    pc::delay(10);
    f = static_cast<std::int16_t>(f + 10);
  }
  if (sound_on != 0) pc::nosound();
}

void closing_sweep(std::int16_t sound_on) {
  std::int16_t a = 700;
  std::int16_t b = 400;
  while (a > 150) {
    if (sound_on != 0) tone(a);
    pc::delay(10);
    if (sound_on != 0) tone(b);
    pc::delay(5);
    a = static_cast<std::int16_t>(a - 10);
    b = static_cast<std::int16_t>(b + 3);
  }
  if (sound_on != 0) pc::nosound();
}

}  // namespace sk
