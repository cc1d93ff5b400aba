// SPDX-License-Identifier: GPL-2.0-or-later
// How well the real backend keeps time: delay's overshoot and the CPU it burns, the
// ticks a second of a delay(1) loop drawing into a real window, and the CPU of a getch
// that waits. The window parts need a display (run under xvfb-run -a).
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/timing.h"
#include "platform/sdl/window.h"

#include <SDL2/SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct stats {
  double median, p99, max;
};
stats summarise(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  auto at = [&](double q) { return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))]; };
  return {at(0.5), at(0.99), v.back()};
}

const char* mark(bool ok) { return ok ? "ok" : "MISSED"; }

void delay_overshoot() {
  std::printf("delay(n) without a window: overshoot in microseconds, CPU while waiting\n");
  const struct {
    std::uint16_t ms;
    int runs;
  } cases[] = {{1, 3000}, {7, 400}, {20, 150}, {40, 80}, {60, 60}};
  for (const auto& c : cases) {
    std::vector<double> over;
    over.reserve(static_cast<std::size_t>(c.runs));
    const double cpu0 = cpu_seconds();
    const std::uint64_t wall0 = pc::sdl::now_us();
    for (int i = 0; i < c.runs; ++i) {
      const std::uint64_t t0 = pc::sdl::now_us();
      pc::delay(c.ms);
      over.push_back(static_cast<double>(pc::sdl::now_us() - t0) - c.ms * 1000.0);
    }
    const double cpu = (cpu_seconds() - cpu0) / (static_cast<double>(pc::sdl::now_us() - wall0) / 1e6);
    const stats s = summarise(over);
    std::printf("  delay(%2u) x %4d: median %6.1f  p99 %6.1f  max %7.1f us   CPU %5.1f %%", c.ms, c.runs, s.median,
                s.p99, s.max, cpu * 100);
    if (c.ms == 1)
      std::printf("   [median <= 10: %s, p99 <= 100: %s]", mark(s.median <= 10), mark(s.p99 <= 100));
    std::printf("\n");
  }
}

Uint32 push_key(Uint32, void*) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.text[0] = 'x';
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
  std::printf("window loop: putpixel + kbhit + delay(1), 3 s, driver %s\n", SDL_GetCurrentVideoDriver());
  std::vector<double> tick;
  tick.reserve(4000);
  const std::uint64_t start = pc::sdl::now_us();
  std::uint64_t last = start;
  int n = 0;
  while (last - start < 3000000) {
    pc::putpixel(n % 640, (n / 640) % 480, 1 + n % 15);
    pc::kbhit();
    pc::delay(1);
    const std::uint64_t now = pc::sdl::now_us();
    tick.push_back(static_cast<double>(now - last));
    last = now;
    ++n;
  }
  const double per_s = n / (static_cast<double>(last - start) / 1e6);
  const stats s = summarise(tick);
  std::printf("  %.1f ticks/s [>= 990: %s]; tick median %.1f  p99 %.1f  max %.1f us\n", per_s, mark(per_s >= 990),
              s.median, s.p99, s.max);

  while (pc::kbhit()) pc::getch();
  SDL_InitSubSystem(SDL_INIT_TIMER);
  SDL_AddTimer(2000, push_key, nullptr);
  const double cpu0 = cpu_seconds();
  const std::uint64_t t0 = pc::sdl::now_us();
  const int key = pc::getch();
  const double wall = static_cast<double>(pc::sdl::now_us() - t0) / 1e6;
  const double cpu = (cpu_seconds() - cpu0) / wall;
  std::printf("  getch waiting %.2f s for a key (got %d): CPU %.2f %% of a core [< 1: %s]\n", wall, key, cpu * 100,
              mark(cpu < 0.01));
  pc::closegraph();
}

}  // namespace

int main() {
  delay_overshoot();
  if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"))
    window_loop();
  else
    std::printf("window loop and getch: no DISPLAY; skipped (run under xvfb-run -a)\n");
  return 0;
}
