// SPDX-License-Identifier: GPL-2.0-or-later
// A seek in a watched playback: a recording of about a million ticks (demonstration
// matches one after another, made here once) played from its start to its end unseen,
// as a jump back or a jump to its last match does in the window (goal: under 0.5 s).
// SK_BENCH_KEEP_RECORDING=FILE keeps the recording, for `sk --replay FILE --match N`.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "replay/fast_player.h"
#include "replay/recording_file.h"
#include "replay/session.h"
#include "replay/replay_support.h"

namespace {

constexpr std::uint64_t wanted_ticks = 1000000;
constexpr int most_matches = 200;

struct long_recording {
  std::vector<std::uint8_t> bytes;
  replay::summary sum;
  std::uint64_t ticks = 0;
};

// The demonstration of the golden recordings, match after match until a million ticks.
const long_recording& recording() {
  static const long_recording made = [] {
    replay_support::scenario demo;
    for (const replay_support::scenario& s : replay_support::golden_scenarios())
      if (s.name == "demo-obstacles") demo = s;
    const std::vector<replay_support::scripted_key> farewell = demo.after_match.back();
    // A probe of one match says how many it takes.
    const replay_support::run_result one = replay_support::run_live(demo, "", false);
    const std::uint64_t per_match = one.matches.empty() ? 0 : one.matches.front().ticks;
    int matches = per_match == 0 ? 1 : static_cast<int>((wanted_ticks + per_match - 1) / per_match);
    if (matches > most_matches) matches = most_matches;
    demo.after_match.assign(static_cast<std::size_t>(matches - 1), {{6000, 'n', 0}, {7000, ' ', 0}});
    demo.after_match.push_back(farewell);
    const std::string path = replay_support::temp_path("million-ticks.skr");
    replay_support::run_live(demo, path, false);
    // To watch it in the window (the seek measured there): SK_BENCH_KEEP_RECORDING=FILE.
    if (const char* keep = std::getenv("SK_BENCH_KEEP_RECORDING"))
      replay_support::write_bytes(keep, replay_support::read_bytes(path));
    long_recording r;
    std::string error;
    if (!replay::load_recording(path, r.bytes, r.sum, error)) return r;
    const replay::fast_result f = replay::play_fast(r.bytes, r.sum);
    for (const replay::match_result& m : f.matches) r.ticks += m.ticks;
    return r;
  }();
  return made;
}

void seek_to_the_end(benchmark::State& state) {
  const long_recording& r = recording();
  if (r.ticks < wanted_ticks) {
    state.SkipWithError("the long recording was not made");
    return;
  }
  const replay::watching::target end{std::numeric_limits<std::uint32_t>::max(), 0, 0};
  for (auto _ : state) {
    bool asked = false;
    const replay::fast_result f = replay::play_watched(r.bytes, r.sum, [&] {
      if (asked) return;
      asked = true;
      replay::seek_to(end);
    });
    benchmark::DoNotOptimize(f.screen);
  }
  state.counters["ticks"] = static_cast<double>(r.ticks);
  state.counters["matches"] = static_cast<double>(r.sum.matches);
  state.counters["bytes"] = static_cast<double>(r.bytes.size());
}

}  // namespace

BENCHMARK(seek_to_the_end)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
