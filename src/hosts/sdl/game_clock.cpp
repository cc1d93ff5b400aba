// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/sdl/game_clock.h"
#include "hosts/sdl/job_control.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <atomic>

namespace pc::sdl {
namespace {

// The record is written by one writer at a time and read by any thread, so a sequence
// count tells a reader that it read in the middle of a change (odd, or changed).
std::atomic<std::uint32_t> sequence{0};
std::atomic<std::uint64_t> lag_ns{0};         // game time = system time - lag, when not held
std::atomic<std::uint64_t> held_since_ns{0};  // system time of the outermost hold, 0 when none
std::atomic<int> holds{0};
// Recent readings (any thread, at most one a millisecond): after a stop that could not
// be caught, where the stop began. A few may already come from other threads that
// resumed first; they are the newest, and the age rule below passes over them.
constexpr std::uint64_t history_step_ns = 1'000'000;
constexpr std::uint64_t resumed_readings_ns = 5'000'000;
constexpr unsigned history_size = 8;
std::atomic<std::uint64_t> history[history_size];
std::atomic<std::uint32_t> history_next{0};
std::atomic<std::uint64_t> history_latest{0};
std::atomic<std::uint64_t> skipped_through_ns{0};  // the end of the last stretch skipped

void note_reading(std::uint64_t now) {
  const std::uint64_t latest = history_latest.load(std::memory_order_relaxed);
  if (now >= latest && now - latest < history_step_ns) return;
  history_latest.store(now, std::memory_order_relaxed);
  history[history_next.fetch_add(1, std::memory_order_relaxed) % history_size].store(now, std::memory_order_relaxed);
}

static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "readings from a signal handler");

void begin_change() { sequence.fetch_add(1, std::memory_order_acq_rel); }
void end_change() { sequence.fetch_add(1, std::memory_order_acq_rel); }

}  // namespace

std::uint64_t system_clock_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::uint64_t>(t.tv_sec) * 1000000000u + static_cast<std::uint64_t>(t.tv_nsec);
}

std::uint64_t game_clock_ns() {
  for (;;) {
    const std::uint32_t before = sequence.load(std::memory_order_acquire);
    if (before & 1u) continue;  // a change is under way (on another thread)
    const std::uint64_t now = system_clock_ns();
    const std::uint64_t since = held_since_ns.load(std::memory_order_acquire);
    const std::uint64_t lag = lag_ns.load(std::memory_order_acquire);
    if (sequence.load(std::memory_order_acquire) != before) continue;
    note_reading(now);
    return (since != 0 ? since : now) - lag;
  }
}

std::uint64_t game_clock_us() { return game_clock_ns() / 1000u; }

std::uint64_t game_clock_lag_ns() {
  for (;;) {
    const std::uint32_t before = sequence.load(std::memory_order_acquire);
    if (before & 1u) continue;
    const std::uint64_t lag = lag_ns.load(std::memory_order_acquire);
    if (sequence.load(std::memory_order_acquire) == before) return lag;
  }
}

void game_clock_hold(std::uint64_t system_now_ns) {
  begin_change();
  if (holds.fetch_add(1, std::memory_order_acq_rel) == 0)
    held_since_ns.store(system_now_ns != 0 ? system_now_ns : 1, std::memory_order_release);
  end_change();
}

void game_clock_release(std::uint64_t system_now_ns) {
  begin_change();
  const int was = holds.load(std::memory_order_acquire);
  if (was > 0) {
    holds.store(was - 1, std::memory_order_release);
    if (was == 1) {
      const std::uint64_t since = held_since_ns.load(std::memory_order_acquire);
      if (system_now_ns > since) lag_ns.fetch_add(system_now_ns - since, std::memory_order_acq_rel);
      held_since_ns.store(0, std::memory_order_release);
    }
  }
  end_change();
}

void game_clock_hold_now() {
  const job_signals_held quiet;
  game_clock_hold(system_clock_ns());
}

void game_clock_release_now() {
  const job_signals_held quiet;
  game_clock_release(system_clock_ns());
}

void game_clock_skip_unlived(std::uint64_t system_now_ns, std::uint64_t at_least_ns) {
  if (holds.load(std::memory_order_acquire) > 0) return;  // held: the time did not count anyway
  std::uint64_t began = 0;
  for (const auto& h : history) {
    const std::uint64_t r = h.load(std::memory_order_relaxed);
    if (r + resumed_readings_ns <= system_now_ns && r > began) began = r;
  }
  const std::uint64_t counted = skipped_through_ns.load(std::memory_order_relaxed);
  if (counted > began) began = counted;  // that stretch is in the lag already
  if (began == 0 || system_now_ns <= began || system_now_ns - began < at_least_ns) return;
  begin_change();
  lag_ns.fetch_add(system_now_ns - began, std::memory_order_acq_rel);
  skipped_through_ns.store(system_now_ns, std::memory_order_relaxed);
  end_change();
}

}  // namespace pc::sdl
