// SPDX-License-Identifier: GPL-2.0-or-later
// What PrintScreen costs the game's thread (the picture is written while the game
// waits), and what listening for pads adds to reading the window's events. On SDL's
// dummy video driver: no display needed.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>

#include "pc/backend.h"
#include "pc/screen_memory.h"
#include "hosts/sdl/screenshot.h"

namespace {

void open_window() {
  static bool open = false;
  if (open) return;
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto& page = pc::detail::page();
  int colours = 0;
  const char* reason = nullptr;
  open = pc::detail::backend_open_graphics(page.width, page.height, colours, reason);
  page.open = open;
}

// A page like a match: black with walls and two trails; or every pixel at random.
void fill_page(bool noise) {
  auto& page = pc::detail::page();
  std::mt19937 random(1);
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x)
      page.pixels[y][x] = noise ? static_cast<std::uint8_t>(random() % 16)
                                : static_cast<std::uint8_t>((x == 96 || x == 534 || y == 100 || y == 280) ? 15
                                                            : (y == 200 && x > 200 && x < 400)       ? 2
                                                                                                     : 0);
}

void save_png(benchmark::State& state) {
  open_window();
  fill_page(state.range(0) != 0);
  const std::string path = "/tmp/sk-bench-shot-" + std::to_string(getpid()) + ".png";
  for (auto _ : state) {
    unlink(path.c_str());
    benchmark::DoNotOptimize(pc::sdl::save_page_png(path));
  }
  unlink(path.c_str());
}
BENCHMARK(save_png)->Arg(0)->Arg(1)->ArgName("noise")->Unit(benchmark::kMillisecond);

// SDL_PumpEvents with and without the game controller layer (no pad plugged in).
void pump_events(benchmark::State& state) {
  open_window();
  const bool pads = state.range(0) != 0;
  if (pads) SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  for (auto _ : state) SDL_PumpEvents();
  if (pads) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}
BENCHMARK(pump_events)->Arg(0)->Arg(1)->ArgName("pads")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
