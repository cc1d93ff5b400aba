// SPDX-License-Identifier: GPL-2.0-or-later
// The window's frames against the display's beat, in the real backend and a real window:
// the game's demonstration at 1, 7 and 20 ms ticks (or those given), each for a number of
// seconds; from the presenter's record of each frame, when it was due and when it was
// handed to the server: frames a second against the refresh, the intervals between
// frames against the period (p99 and worst), how late after its beat a frame went out,
// and whether any went out early. The refresh is the display's (SK_REFRESH_HZ stands in
// for a display that cannot change its rate, as Xvfb's).
// Usage: bench_sdl_frames [SECONDS] [TICK_MS...]    under xvfb-run -a, or on a display
#include "cpu_time.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "rules/match_state.h"
#include "match/round_setup.h"
#include "match/tick_loop.h"
#include "rules/game_settings.h"
#include "pc/graphics.h"
#include "pc/timing.h"
#include "hosts/sdl/presenter.h"
#include "hosts/sdl/window.h"
#include "hosts/sdl/window_state.h"
#include "rules/layout.h"

namespace {

double percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

// A demonstration at `tick_ms` for `seconds` of play; the frames of its rounds only
// (a crash's tone and message stand still, and no frame is owed while nothing changes).
void run(int tick_ms, double seconds) {
  sk::game_settings s{};
  sk::set_default_settings(s);
  s.control_mode = 4;
  s.arena_size = 3;
  s.obstacle_level = 1;
  s.slow_points_on = 0;
  s.sound_on = 0;
  s.tick_delay = static_cast<std::uint16_t>(tick_ms);
  sk::match_state match{};
  const double period_ms = static_cast<double>(pc::sdl::win.frame_us) / 1000.0;
  std::vector<double> intervals, late, took;
  long frames = 0, early = 0;
  double play_s = 0;
  const double cpu0 = cpu_seconds();
  const std::uint64_t t0 = pc::sdl::now_us();
  pc::sdl::shown_frame log[4096];
  while (play_s < seconds) {
    pc::cleardevice();
    sk::setup_round(match, s);
    pc::delay(100);  // the new round's whole page out of the way
    pc::sdl::presenter_settle();
    pc::sdl::take_shown_frames(log, 4096);
    const std::uint64_t start = pc::sdl::now_us();
    const double stretch_s = seconds - play_s + 0.2;
    sk::tick_result r = sk::tick_continue;
    // The frames of this stretch of play, up to the crash tick.
    while (r == sk::tick_continue && static_cast<double>(pc::sdl::now_us() - start) / 1e6 < stretch_s)
      r = sk::run_tick(s, match);
    const std::uint64_t end = pc::sdl::now_us();
    pc::sdl::presenter_settle();
    const std::size_t n = pc::sdl::take_shown_frames(log, 4096);
    if (std::getenv("FRAMES_DEBUG")) {
      const pc::sdl::presenter_counts c = pc::sdl::presenter_statistics();
      std::fprintf(stderr, "stretch %.3f s, %zu frames, handed %lu shown %lu merged %lu\n", static_cast<double>(end - start) / 1e6, n,
                   static_cast<unsigned long>(c.handed), static_cast<unsigned long>(c.shown), static_cast<unsigned long>(c.merged));
      for (std::size_t i = 0; i < n && i < 12; ++i)
        std::fprintf(stderr, "  due %lu shown %lu\n", static_cast<unsigned long>(log[i].due_us), static_cast<unsigned long>(log[i].shown_us));
    }
    // The first and last frames of a stretch border on no play.
    std::vector<pc::sdl::shown_frame> in_play;
    std::uint64_t previous_due = 0;
    for (std::size_t i = 0; i < n; ++i)
      if (log[i].due_us > start + 50000 && log[i].due_us + 50000 < end && log[i].due_us > previous_due) {
        in_play.push_back(log[i]);
        previous_due = log[i].due_us;
      }
    for (std::size_t i = 0; i < in_play.size(); ++i) {
      const pc::sdl::shown_frame& f = in_play[i];
      if (f.began_us < f.due_us) ++early;
      late.push_back(static_cast<double>(f.began_us - std::min(f.began_us, f.due_us)) / 1000.0);
      took.push_back(static_cast<double>(f.shown_us - f.began_us) / 1000.0);
      if (i > 0) intervals.push_back(static_cast<double>(f.began_us - in_play[i - 1].began_us) / 1000.0);
    }
    if (in_play.size() >= 2) {
      frames += static_cast<long>(in_play.size()) - 1;
      play_s += static_cast<double>(in_play.back().shown_us - in_play.front().shown_us) / 1e6;
    }
    if (r == sk::tick_won) {
      match.green_score = 0;
      match.blue_score = 0;
    }
  }
  const double wall = static_cast<double>(pc::sdl::now_us() - t0) / 1e6;
  const double fps = play_s > 0 ? static_cast<double>(frames) / play_s : 0;
  const double refresh = 1000.0 / period_ms;
  // Ticks slower than the beat change the picture less often than the display shows
  // one: a frame for each change, at the first beat after it, and the beats between
  // send nothing. Then the rate to keep is the ticks', and an interval is a whole
  // number of periods.
  const double wanted = std::min(refresh, 1000.0 / tick_ms);
  std::vector<double> off;
  for (double d : intervals) off.push_back(std::fabs(d - period_ms * std::max(1.0, std::round(d / period_ms))));
  const double p99_off = percentile(off, 0.99);
  const bool rate_ok = std::fabs(fps - wanted) <= 0.005 * wanted;
  std::printf("ticks %2d ms, refresh %.2f Hz: %ld frames in %.1f s of play: %.2f frames/s [within 0.5 %% of %.2f: %s]; "
              "interval off the period%s p99 %.3f max %.3f ms [p99 <= 1 ms: %s]; after the beat median %.3f p99 %.3f "
              "max %.3f ms; early %ld [%s]; the server had it after median %.3f p99 %.3f ms; CPU %.2f %% of a core\n",
              tick_ms, refresh, frames, play_s, fps, wanted, rate_ok ? "ok" : "MISSED",
              wanted < refresh ? " (a whole number of periods)" : "", p99_off, percentile(off, 1.0),
              p99_off <= 1.0 ? "ok" : "MISSED", percentile(late, 0.5), percentile(late, 0.99), percentile(late, 1.0),
              early, early == 0 ? "ok" : "MISSED", percentile(took, 0.5), percentile(took, 0.99), 100 * (cpu_seconds() - cpu0) / wall);
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
  std::vector<int> ticks;
  for (int i = 2; i < argc; ++i) ticks.push_back(std::atoi(argv[i]));
  if (ticks.empty()) ticks = {1, 7, 20};
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  int driver = 0, mode = 0;
  pc::initgraph(&driver, &mode, "");
  if (pc::graphresult() != 0) {
    std::printf("graphics did not start: %s\n", pc::grapherrormsg(pc::graphresult()));
    return 1;
  }
  sk::compute_layout();
  for (int t : ticks) run(t, seconds);
  pc::closegraph();
  return 0;
}
