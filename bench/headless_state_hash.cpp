// SPDX-License-Identifier: GPL-2.0-or-later
// What the state hash costs. A tick's budget at the fastest pace is 1 ms; the goal is
// under 1 % of it (10 us) per tick.
//   tick_with_hash/hash_every:N  a demonstration tick, hashed after every N-th tick
//                                (1: network play's worst case; 1000: a recording's);
//                                compare with N = 0, the tick alone
//   round_start_hash             the hash right after a round's set-up (the whole page
//                                was cleared: every row is hashed again), once a round
//   hash_from_scratch            every row, nothing kept (the definition)
#include <benchmark/benchmark.h>

#include <cstdint>

#include "rules/match_state.h"
#include "match/round_setup.h"
#include "match/tick_loop.h"
#include "rules/game_settings.h"
#include "pc/graphics.h"
#include "hosts/headless/headless.h"
#include "replay/state_hash.h"
#include "rules/layout.h"

namespace {

sk::game_settings start_demo() {
  pc::headless::machine machine;
  machine.clock_seconds = 4242;
  pc::headless::reset(machine);
  int driver = 0, mode = 0;
  pc::initgraph(&driver, &mode, "");
  sk::compute_layout();
  sk::game_settings s{};
  sk::set_default_settings(s);
  s.sound_on = 0;
  s.arena_size = 3;
  s.control_mode = sk::mode_demo;
  s.obstacle_level = 3;
  s.slow_points_on = 1;
  s.tick_delay = sk::tick_delay_for(3);
  return s;
}

void tick_with_hash(benchmark::State& state) {
  const sk::game_settings s = start_demo();
  const std::int64_t every = state.range(0);
  sk::match_state match{};
  pc::cleardevice();
  sk::setup_round(match, s);
  std::int64_t ticks = 0;
  std::uint64_t h = 0;
  for (auto _ : state) {
    const sk::tick_result r = sk::run_tick(s, match);
    if (every > 0 && ++ticks % every == 0) h ^= replay::state_hash(match);
    if (r != sk::tick_continue) {
      state.PauseTiming();
      if (r == sk::tick_won) match.green_score = match.blue_score = 0;
      pc::cleardevice();
      sk::setup_round(match, s);
      replay::state_hash(match);  // the round's own hash is round_start_hash's
      state.ResumeTiming();
    }
  }
  benchmark::DoNotOptimize(h);
}

void round_start_hash(benchmark::State& state) {
  const sk::game_settings s = start_demo();
  sk::match_state match{};
  for (auto _ : state) {
    state.PauseTiming();
    pc::cleardevice();
    sk::setup_round(match, s);
    state.ResumeTiming();
    benchmark::DoNotOptimize(replay::state_hash(match));
  }
}

void hash_from_scratch(benchmark::State& state) {
  const sk::game_settings s = start_demo();
  sk::match_state match{};
  pc::cleardevice();
  sk::setup_round(match, s);
  for (auto _ : state) benchmark::DoNotOptimize(replay::state_hash_from_scratch(match));
}

}  // namespace

BENCHMARK(tick_with_hash)->ArgName("hash_every")->Arg(0)->Arg(1)->Arg(1000)->Unit(benchmark::kNanosecond);
BENCHMARK(round_start_hash)->Unit(benchmark::kMicrosecond);
BENCHMARK(hash_from_scratch)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
