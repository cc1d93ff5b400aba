// SPDX-License-Identifier: GPL-2.0-or-later
// One tick's own work on the headless backend, where the tick's delay is virtual and
// costs nothing: steering, two moves with their pixel reads, two heads drawn and
// tested, the arena events. The rare crash tick (tone off, message) is counted in; only
// the next round's set-up is left out of the timing.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "rules/match_state.h"
#include "match/round_setup.h"
#include "match/tick_loop.h"
#include "rules/game_settings.h"
#include "pc/graphics.h"
#include "hosts/headless/headless.h"
#include "rules/layout.h"

namespace {

// range(0): control_mode (1 two humans with no key pressed, 4 the demonstration).
void tick(benchmark::State& state) {
  pc::headless::machine machine;
  machine.clock_seconds = 4242;
  pc::headless::reset(machine);
  int driver = 0, mode = 0;
  pc::initgraph(&driver, &mode, "");
  sk::compute_layout();

  sk::game_settings s{};
  sk::set_default_settings(s);
  s.sound_on = 0;  // the headless speaker log would grow with every click
  s.arena_size = 3;
  s.control_mode = static_cast<std::int16_t>(state.range(0));
  s.obstacle_level = state.range(0) == 4 ? 3 : 1;
  s.slow_points_on = state.range(0) == 4 ? 1 : 0;
  s.tick_delay = sk::tick_delay_for(3);

  sk::match_state match{};
  pc::cleardevice();
  sk::setup_round(match, s);
  std::int64_t rounds = 1;
  for (auto _ : state) {
    const sk::tick_result r = sk::run_tick(s, match);
    if (r != sk::tick_continue) {
      state.PauseTiming();
      if (r == sk::tick_won) match.green_score = match.blue_score = 0;
      pc::cleardevice();
      sk::setup_round(match, s);
      ++rounds;
      state.ResumeTiming();
    }
  }
  state.counters["ticks_per_round"] =
      benchmark::Counter(static_cast<double>(state.iterations()) / static_cast<double>(rounds));
}

}  // namespace

BENCHMARK(tick)->ArgName("control_mode")->Arg(1)->Arg(4)->Unit(benchmark::kNanosecond);

BENCHMARK_MAIN();
