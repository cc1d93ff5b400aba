// SPDX-License-Identifier: GPL-2.0-or-later
// sk --replay FILE --fast: a golden recording played whole on the headless backend,
// start-up, menu and end screens included, as sk-replay plays it. The rate counted is
// ticks of play per second of one core (the goal is at least 10^6; for a
// demonstration with the state hashes of format 2, at least 4 x 10^6).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "replay/format.h"
#include "replay/fast_player.h"
#include "rules/rules_version.h"

namespace {

// Format 1, and format 2 with its state hashes (every round, every 1000 ticks, the end).
const char* const recordings[] = {"demo-obstacles", "two-humans", "v2/demo-obstacles", "v2/two-humans"};

void fast_playback(benchmark::State& state) {
  const std::string name = recordings[state.range(0)];
  std::ifstream in(std::string(SK_SOURCE_DIR) + "/tests/replay/golden/" + name + ".skr", std::ios::binary);
  const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
  replay::summary s;
  std::string error;
  if (!replay::check_recording(file, sk::rules_version, s, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::uint64_t ticks = 0;
  for (auto _ : state) {
    const replay::fast_result r = replay::play_fast(file, s);
    for (const replay::match_result& m : r.matches) ticks += m.ticks;
    benchmark::DoNotOptimize(r.screen);
  }
  state.SetLabel(name);
  state.counters["ticks_per_second"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(fast_playback)->ArgName("recording")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
