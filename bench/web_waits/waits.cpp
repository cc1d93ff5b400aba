// SPDX-License-Identifier: GPL-2.0-or-later
// The two ways the page could wait, measured: a loop of `n` ticks of delay(ms), each
// tick's start time kept. Mode 0: the game's pace (a delay ends at the time the game
// should have reached, late wake-ups made up); mode 1: a plain sleep of ms per tick.
// Both sleep through an Asyncify import (waits.js); the Worker's loop is in worker.js.
#include <emscripten.h>

extern "C" void js_wait_until(double t);

namespace {
double clock_ms = 0, returned = 0;
double stamps[20001];
constexpr double catch_up_limit_ms = 50;

void paced_delay(int ms) {
  const double now = emscripten_get_now();
  clock_ms += (now - returned) + ms;
  if (now - clock_ms > catch_up_limit_ms) clock_ms = now;
  if (clock_ms > now) js_wait_until(clock_ms);
  returned = emscripten_get_now();
}
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int run(int mode, int ms, int n) {
  if (n > 20000) n = 20000;
  clock_ms = returned = emscripten_get_now();
  for (int i = 0; i < n; i++) {
    stamps[i] = emscripten_get_now();
    if (mode == 0)
      paced_delay(ms);
    else
      js_wait_until(emscripten_get_now() + ms);
  }
  stamps[n] = emscripten_get_now();
  return 0;
}
extern "C" EMSCRIPTEN_KEEPALIVE double* stamps_ptr() { return stamps; }
int main() {}
