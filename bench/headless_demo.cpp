// SPDX-License-Identifier: GPL-2.0-or-later
// Demonstration matches on the headless backend with the delay virtual: how many ticks
// of play a second one core gets through, set-up, crash messages and winner's screens
// included.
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

// Each iteration plays one match from zero scores, on a machine reset once before the loop; a
// delay callback counts the ticks, which end up as a rate and a mean per match.
void demo_matches(benchmark::State& state) {
  pc::headless::machine m;
  m.clock_seconds = 1000;
  pc::headless::reset(m);
  int driver = 0, graphics_mode = 0;
  pc::initgraph(&driver, &graphics_mode, "");
  sk::compute_layout();

  sk::game_settings s{};
  sk::set_default_settings(s);
  s.sound_on = 0;
  s.control_mode = 4;
  s.arena_size = static_cast<std::int16_t>(state.range(0));
  s.obstacle_level = 2;
  s.slow_points_on = 1;
  s.tick_delay = sk::tick_delay_for(5);

  std::int64_t ticks = 0;
  pc::headless::on_delay([&](std::uint16_t ms) {
    // A delay of any other length is not counted as a tick.
    if (ms == s.tick_delay) ++ticks;
  });

  sk::match_state match{};
  for (auto _ : state) {
    match.green_score = 0;
    match.blue_score = 0;
    // Starting from tick_crash lets the first round in; each further crash brings another round
    // without zeroing the scores here, and any other result ends the match.
    sk::tick_result r = sk::tick_crash;
    while (r == sk::tick_crash) {
      pc::cleardevice();
      sk::setup_round(match, s);
      r = sk::play_round(s, match);
    }
    benchmark::DoNotOptimize(match);
  }
  // The callback refers to the locals ticks and s, so it is removed before they go out of scope.
  pc::headless::on_delay(nullptr);
  state.counters["ticks"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
  state.counters["ticks_per_match"] =
      benchmark::Counter(static_cast<double>(ticks) / static_cast<double>(state.iterations()));
}

}  // namespace

// The argument becomes arena_size, giving one result per size.
BENCHMARK(demo_matches)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
