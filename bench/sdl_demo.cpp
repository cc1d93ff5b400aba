// SPDX-License-Identifier: GPL-2.0-or-later
// The game's own demonstration at the fastest speed on the real backend, in a real
// window with sound: the ticks a second it keeps and the CPU it costs, for a number of
// ticks. Under callgrind it gives the instructions a tick:
//   valgrind --tool=callgrind bench_sdl_demo 5000
// Needs a display (run under xvfb-run -a, or Xvfb at the screen size to try); the sound
// goes to SDL_AUDIODRIVER (the silent "dummy" driver unless it says otherwise).

#include "cpu_time.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "rules/match_state.h"
#include "match/round_setup.h"
#include "match/tick_loop.h"
#include "rules/game_settings.h"
#include "pc/graphics.h"
#include "hosts/sdl/window.h"
#include "rules/layout.h"

int main(int argc, char** argv) {
  const long wanted = argc > 1 ? std::atol(argv[1]) : 20000;
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  int driver = 0, mode = 0;
  pc::initgraph(&driver, &mode, "");
  if (pc::graphresult() != 0) {
    std::printf("graphics did not start: %s\n", pc::grapherrormsg(pc::graphresult()));
    return 1;
  }
  sk::compute_layout();
  sk::game_settings s{};
  sk::set_default_settings(s);
  s.control_mode = 4;
  s.arena_size = 3;
  s.tick_delay = sk::tick_delay_for(5);

  sk::match_state match{};
  long ticks = 0, play_ticks = 0;
  double play_s = 0, play_cpu = 0;
  const double cpu0 = cpu_seconds();
  const std::uint64_t t0 = pc::sdl::now_us();
  while (ticks < wanted) {
    pc::cleardevice();
    sk::setup_round(match, s);
    // A round's ordinary ticks are timed; the crash tick (tone, message) and the
    // winner's screen are not play.
    const std::uint64_t start = pc::sdl::now_us();
    const double cpu_start = cpu_seconds();
    long round_ticks = 0;
    std::uint64_t last_end = start;
    double cpu_last = cpu_start;
    sk::tick_result r = sk::tick_continue;
    while (r == sk::tick_continue && ticks < wanted) {
      r = sk::run_tick(s, match);
      ++ticks;
      if (r == sk::tick_continue) {
        ++round_ticks;
        last_end = pc::sdl::now_us();
        cpu_last = cpu_seconds();
      }
    }
    play_ticks += round_ticks;
    play_s += static_cast<double>(last_end - start) / 1e6;
    play_cpu += cpu_last - cpu_start;
    if (r == sk::tick_won) {
      match.green_score = 0;
      match.blue_score = 0;
    }
  }
  const double wall = static_cast<double>(pc::sdl::now_us() - t0) / 1e6;
  std::printf("demonstration at 1 ms ticks, %ld ticks in %.1f s: %.1f ticks/s in play (%.5f of 1000); CPU in play "
              "%.2f %% of a core, %.2f %% over the whole run\n",
              ticks, wall, play_s > 0 ? static_cast<double>(play_ticks) / play_s : 0.0,
              play_s > 0 ? static_cast<double>(play_ticks) / play_s / 1000.0 : 0.0,
              play_s > 0 ? 100 * play_cpu / play_s : 0.0, 100 * (cpu_seconds() - cpu0) / wall);
  pc::closegraph();
  return 0;
}
