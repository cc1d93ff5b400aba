// SPDX-License-Identifier: GPL-2.0-or-later
// How well the real backend keeps time: delay's overshoot past its deadline, the pace of
// a run of delays and the CPU they burn; in a real window, the ticks a second of a
// delay(1) loop that draws two heads far apart, and the CPU and wake-ups of a getch and
// of a long delay while nothing changes. The window parts need a display (run under
// xvfb-run -a, or Xvfb at the screen size to try).
#include "cpu_time.h"

#include "pc/graphics.h"
#include "pc/keyboard.h"
#include "pc/timing.h"
#include "hosts/sdl/window.h"

#include <SDL2/SDL.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Times this thread went to sleep or was put aside: its wake-ups, near enough.
long switches_of_this_thread() {
  std::ifstream status("/proc/thread-self/status");
  long total = 0;
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
      total += std::atol(line.c_str() + line.find(':') + 1);
  }
  return total;
}

struct stats {
  double min, median, p99, max;
};
stats summarise(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  auto at = [&](double q) { return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))]; };
  return {v.front(), at(0.5), at(0.99), v.back()};
}

const char* mark(bool ok) { return ok ? "ok" : "MISSED"; }

// A few microseconds of a tick's own work between its waits.
void tick_work() {
  const std::uint64_t until = pc::sdl::now_us() + 3;
  while (pc::sdl::now_us() < until) {
  }
}

void delay_overshoot() {
  std::printf("delay(n) without a window, one after another with 3 us of work between: how late each ends\n"
              "past its deadline (us), the pace of the run, and the CPU while waiting\n");
  const struct {
    std::uint16_t ms;
    int runs;
  } cases[] = {{1, 3000}, {7, 400}, {20, 150}, {40, 80}, {60, 60}};
  for (const auto& c : cases) {
    std::vector<double> over;
    over.reserve(static_cast<std::size_t>(c.runs));
    pc::sdl::beat_lost();  // a fresh start: the first delay counts from now
    const double cpu0 = cpu_seconds();
    const std::uint64_t start = pc::sdl::game_time_us();
    for (int i = 1; i <= c.runs; ++i) {
      pc::delay(c.ms);
      const std::uint64_t deadline = start + static_cast<std::uint64_t>(i) * c.ms * 1000u;
      over.push_back(static_cast<double>(pc::sdl::now_us()) - static_cast<double>(deadline));
      tick_work();
    }
    const double wall = static_cast<double>(pc::sdl::now_us() - start) / 1e6;
    const double cpu = (cpu_seconds() - cpu0) / wall;
    const double pace = c.runs * c.ms / 1000.0 / wall;
    const stats s = summarise(over);
    std::printf("  delay(%2u) x %4d: median %6.1f  p99 %6.1f  max %7.1f us   pace %.5f   CPU %5.2f %%", c.ms, c.runs,
                s.median, s.p99, s.max, pace, cpu * 100);
    // One sleep to the deadline, no spin: never early, and late by the kernel's wake-up
    // (tens of microseconds on an idle processor), which the pace does not count.
    if (c.ms == 1)
      std::printf("   [never early: %s, median <= 100: %s]", mark(s.min >= 0), mark(s.median <= 100));
    std::printf("\n");
  }
}

Uint32 push_key(Uint32, void*) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_X;
  e.key.keysym.sym = SDLK_x;
  SDL_PushEvent(&e);
  e.type = SDL_KEYUP;
  SDL_PushEvent(&e);
  return 0;
}

void window_loop() {
  int driver = 0, mode = 0;
  pc::initgraph(&driver, &mode, "");
  if (pc::graphresult() != 0) {
    std::printf("window: graphics did not start (%s); skipped\n", pc::grapherrormsg(pc::graphresult()));
    return;
  }
  int w = 0, h = 0;
  if (SDL_Window* window = SDL_GetWindowFromID(1)) SDL_GetWindowSize(window, &w, &h);
  const char* audio = SDL_GetCurrentAudioDriver();
  std::printf("window %d x %d, video %s, audio %s: two heads at the far sides (a demonstration's worst case),\n"
              "putpixel x 2 + kbhit + delay(1), 5 s\n",
              w, h, SDL_GetCurrentVideoDriver(), audio ? audio : "none");
  std::vector<double> tick;
  tick.reserve(6000);
  pc::delay(20);         // the new window's first frame, the whole page, before the timing
  pc::sdl::beat_lost();  // the loop's first delay counts from now, not from the last one above
  const double cpu0 = cpu_seconds();
  const std::uint64_t start = pc::sdl::now_us();
  std::uint64_t last = start;
  int n = 0;
  while (last - start < 5000000) {
    // One head runs down the left edge, the other up the right: every frame holds two
    // changes the width of the page apart.
    pc::putpixel(2 + (n / 470) % 8, 5 + n % 470, 1 + n % 15);
    pc::putpixel(637 - (n / 470) % 8, 474 - n % 470, 1 + (n + 7) % 15);
    pc::kbhit();
    pc::delay(1);
    const std::uint64_t now = pc::sdl::now_us();
    tick.push_back(static_cast<double>(now - last));
    last = now;
    ++n;
  }
  const double wall = static_cast<double>(last - start) / 1e6;
  const double cpu = (cpu_seconds() - cpu0) / wall;
  const double per_s = n / wall;
  const stats s = summarise(tick);
  std::printf("  %.1f ticks/s [>= 999: %s]; tick median %.1f  p99 %.1f  max %.1f us; CPU %.2f %% of a core\n", per_s,
              mark(per_s >= 999), s.median, s.p99, s.max, cpu * 100);

  while (pc::kbhit()) pc::getch();
  SDL_InitSubSystem(SDL_INIT_TIMER);
  {
    SDL_AddTimer(3000, push_key, nullptr);
    const long sw0 = switches_of_this_thread();
    const double c0 = cpu_seconds();
    const std::uint64_t t0 = pc::sdl::now_us();
    const int key = pc::getch();
    const double waited = static_cast<double>(pc::sdl::now_us() - t0) / 1e6;
    const double used = (cpu_seconds() - c0) / waited;
    std::printf("  getch waiting %.2f s for a key (got %d): CPU %.3f %% of a core [<= 0.3: %s], %ld wake-ups of its thread\n",
                waited, key, used * 100, mark(used <= 0.003), switches_of_this_thread() - sw0);
  }
  {
    pc::putpixel(320, 240, 14);  // a change, shown at the delay's start; then nothing
    const long sw0 = switches_of_this_thread();
    const double c0 = cpu_seconds();
    const std::uint64_t t0 = pc::sdl::now_us();
    pc::delay(3000);
    const double waited = static_cast<double>(pc::sdl::now_us() - t0) / 1e6;
    const double used = (cpu_seconds() - c0) / waited;
    std::printf("  delay(3000) with the page still: CPU %.3f %% of a core [<= 0.3: %s], %ld wake-ups of its thread\n",
                used * 100, mark(used <= 0.003), switches_of_this_thread() - sw0);
  }
  pc::closegraph();
}

// What this machine charges for a sleep: a bare loop of absolute sleeps on the
// monotonic clock, one a millisecond, nothing else. Every thread that wakes a thousand
// times a second costs at least this; the delay(1) line above compares with it.
void sleep_floor() {
  constexpr int runs = 3000;
  const double cpu0 = cpu_seconds();
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  const timespec start = t;
  for (int i = 0; i < runs; ++i) {
    t.tv_nsec += 1000000;
    if (t.tv_nsec >= 1000000000) {
      t.tv_nsec -= 1000000000;
      ++t.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr);
  }
  timespec end{};
  clock_gettime(CLOCK_MONOTONIC, &end);
  const double wall = static_cast<double>(end.tv_sec - start.tv_sec) + static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e9;
  std::printf("  bare clock_nanosleep, one a millisecond x %d: CPU %5.2f %% of a core (this machine's price of 1000 "
              "wake-ups a second)\n",
              runs, 100 * (cpu_seconds() - cpu0) / wall);
}

}  // namespace

int main() {
  delay_overshoot();
  sleep_floor();
  if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"))
    window_loop();
  else
    std::printf("window loop and getch: no DISPLAY; skipped (run under xvfb-run -a)\n");
  return 0;
}
