// SPDX-License-Identifier: GPL-2.0-or-later
// How soon a change of the speaker reaches the stream handed to SDL, and whether every
// step keeps its length to the sample, over a long run of the game's own tone
// sequences: clicking at the fastest and at a middle speed, crash and victory tones,
// menu beeps, both sweeps, and the silences between them.
//
// Usage: bench_sdl_speaker [SECONDS]   (60 by default; the full check is 600)
// The sound goes to SDL_AUDIODRIVER, by default SDL's file writer ("disk") into a
// temporary file that is removed at the end.
#include "cpu_time.h"

#include "hosts/sdl/audio_output.h"
#include "hosts/sdl/window.h"
#include "pc/timing.h"
#include "sound/tones.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int bins_per_ms = 100;  // latencies to 10 us
constexpr int most_ms = 100;
constexpr int minutes_kept = 60;
constexpr double bound_ms = 15.0;

struct minute {
  std::vector<std::uint32_t> bins = std::vector<std::uint32_t>(most_ms * bins_per_ms + 1);
  std::uint64_t count = 0;
  double worst_ms = 0;
};

// Filled by the audio thread only, read after it stopped.
std::vector<minute> minutes(minutes_kept);
std::int64_t first_made_ns = 0;
bool have_previous = false;
pc::detail::handed_change previous{};
std::uint64_t steps = 0, steps_off = 0, silences = 0, silences_changed = 0;
std::int64_t worst_step_error = 0;
std::atomic<bool> recording{false};

void watch(const pc::detail::handed_change& c) {
  if (!recording.load(std::memory_order_relaxed)) return;
  if (first_made_ns == 0) first_made_ns = c.made_ns;
  const double ms = static_cast<double>(c.handed_ns - c.made_ns) / 1e6;
  const auto m = static_cast<std::size_t>((c.made_ns - first_made_ns) / 60'000'000'000);
  if (m < minutes.size()) {
    minute& x = minutes[m];
    const int bin = std::clamp(static_cast<int>(ms * bins_per_ms), 0, most_ms * bins_per_ms);
    ++x.bins[static_cast<std::size_t>(bin)];
    ++x.count;
    x.worst_ms = std::max(x.worst_ms, ms);
  }
  if (have_previous) {
    // The game's time between two changes in samples, against where they fell.
    const std::int64_t want = (c.at_ns - previous.at_ns) * 48 / 1'000'000;
    const std::int64_t got = c.at_sample - previous.at_sample;
    if (!previous.state.on) {
      // A silence: the stream is brought back to its place in these.
      ++silences;
      if (got != want) ++silences_changed;
    } else {
      ++steps;
      if (got != want) {
        ++steps_off;
        worst_step_error = std::max(worst_step_error, got > want ? got - want : want - got);
      }
    }
  }
  previous = c;
  have_previous = true;
}

double quantile(const std::vector<std::uint32_t>& bins, std::uint64_t count, double q) {
  const auto wanted = static_cast<std::uint64_t>(q * static_cast<double>(count - 1));
  std::uint64_t seen = 0;
  for (std::size_t i = 0; i < bins.size(); ++i) {
    seen += bins[i];
    if (seen > wanted) return static_cast<double>(i) / bins_per_ms;
  }
  return most_ms;
}

// A few microseconds of a tick's own work between two waits.
void tick_work() {
  const std::uint64_t until = pc::sdl::now_us() + 3;
  while (pc::sdl::now_us() < until) {
  }
}

void play_cycle(std::mt19937& rng) {
  for (int i = 0; i < 3000; ++i) {  // a round at the fastest speed
    sk::tick_click(1, 1);
    tick_work();
  }
  sk::zvuk();
  pc::delay(1500);                 // the crash message
  for (int i = 0; i < 200; ++i) {  // a round at speed 4
    sk::tick_click(1, 7);
    tick_work();
  }
  sk::zvuk();
  pc::delay(1500);
  pc::delay(1000);  // the last arena stands still
  sk::zvuk2();
  pc::delay(2000);  // the winner's screen
  std::uniform_int_distribution<int> think(60, 700);
  for (int i = 0; i < 6; ++i) {  // menu keys, with a player's pauses between
    sk::menu_beep(1);
    usleep(static_cast<useconds_t>(think(rng)) * 1000u);  // waiting in getch, as getch tells:
    pc::sdl::beat_lost();                                  // the next beep counts from now
  }
  sk::rising_sweep(1);
  usleep(400000);
  pc::sdl::beat_lost();
  sk::closing_sweep(1);
  usleep(300000);
  pc::sdl::beat_lost();
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
  std::string capture;
  if (!std::getenv("SDL_AUDIODRIVER")) {
    char path[] = "/tmp/bench-speaker-XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0) close(fd);
    capture = path;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path, 1);
  }
  pc::delay(1);  // the services started (timer slack) before the device
  pc::detail::audio_watch(watch);
  pc::detail::audio_open();
  const pc::detail::audio_stats opened = pc::detail::audio_statistics();
  if (!opened.open) {
    std::printf("no audio device; nothing to measure\n");
    return 1;
  }
  std::printf("tone to stream: driver %s, %d Hz, blocks of %d frames (%.2f ms)%s, %.0f s\n",
              std::getenv("SDL_AUDIODRIVER"), opened.rate, opened.frames, opened.frames * 1000.0 / opened.rate,
              opened.clockless ? ", no clock of its own" : "", seconds);
  recording.store(true);
  std::mt19937 rng(14);
  const double cpu0 = cpu_seconds();
  const std::uint64_t t0 = pc::sdl::now_us();
  int cycles = 0;
  while (static_cast<double>(pc::sdl::now_us() - t0) / 1e6 < seconds) {
    play_cycle(rng);
    ++cycles;
  }
  const double wall = static_cast<double>(pc::sdl::now_us() - t0) / 1e6;
  const double cpu = cpu_seconds() - cpu0;
  const pc::detail::audio_stats st = pc::detail::audio_statistics();
  pc::detail::audio_close();  // the callback has stopped: its records are ours to read
  recording.store(false);

  minute all;
  std::printf("  minute   changes   median    p99     max  (ms from sound/nosound to the block handed to SDL)\n");
  for (std::size_t m = 0; m < minutes.size(); ++m) {
    const minute& x = minutes[m];
    if (x.count == 0) continue;
    std::printf("  %6zu  %8llu  %6.2f  %6.2f  %6.2f\n", m + 1, static_cast<unsigned long long>(x.count),
                quantile(x.bins, x.count, 0.5), quantile(x.bins, x.count, 0.99), x.worst_ms);
    for (std::size_t i = 0; i < x.bins.size(); ++i) all.bins[i] += x.bins[i];
    all.count += x.count;
    all.worst_ms = std::max(all.worst_ms, x.worst_ms);
  }
  if (all.count == 0) {
    std::printf("no changes were handed over\n");
    return 1;
  }
  const double median = quantile(all.bins, all.count, 0.5), p99 = quantile(all.bins, all.count, 0.99);
  std::printf("  all     %8llu  %6.2f  %6.2f  %6.2f   [median and p99 <= %.0f ms: %s]\n",
              static_cast<unsigned long long>(all.count), median, p99, all.worst_ms, bound_ms,
              median <= bound_ms && p99 <= bound_ms ? "ok" : "MISSED");
  std::printf("  tones and steps: %llu, %llu not their length in samples (worst by %lld)   [%s]\n",
              static_cast<unsigned long long>(steps), static_cast<unsigned long long>(steps_off),
              static_cast<long long>(worst_step_error), steps_off == 0 ? "ok" : "MISSED");
  std::printf("  silences: %llu, %llu made longer or shorter to keep the stream in place\n",
              static_cast<unsigned long long>(silences), static_cast<unsigned long long>(silences_changed));
  std::printf("  corrections in samples: %llu put in and %llu left out in quiet blocks, %llu and %llu while a "
              "tone sounded; %llu blocks, %llu rests through a silence\n",
              static_cast<unsigned long long>(st.quiet_in), static_cast<unsigned long long>(st.quiet_out),
              static_cast<unsigned long long>(st.forced_in), static_cast<unsigned long long>(st.forced_out),
              static_cast<unsigned long long>(st.blocks), static_cast<unsigned long long>(st.rests));
  std::printf("  %d cycles in %.1f s; CPU %.2f %% of a core (game thread and audio thread)\n", cycles, wall,
              100.0 * cpu / wall);
  if (!capture.empty()) unlink(capture.c_str());
  return 0;
}
