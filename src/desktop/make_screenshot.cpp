// SPDX-License-Identifier: GPL-2.0-or-later
// Draws the picture of the AppStream metadata with the game itself: a demonstration
// match on the headless machine, stopped at a fixed tick of its first rounds and its page
// written as a PNG. The machine's clock and rand start the same every time, so the
// picture is the same in every build.
// Usage: make_screenshot OUT.png
#include <cstdint>
#include <cstdio>

#include "desktop/png_files.h"
#include "hosts/headless/headless.h"
#include "match/round_setup.h"
#include "match/tick_loop.h"
#include "pc/graphics.h"
#include "rules/game_settings.h"
#include "rules/layout.h"
#include "rules/match_state.h"

namespace {

// Far enough into play that both trails have turned a few times and the arena shows.
constexpr std::int64_t shot_tick = 1200;
constexpr long machine_seconds = 1000;
constexpr int demonstration = 4;
constexpr int large_arena = 3;
constexpr int medium_obstacles = 2;
constexpr int fastest_speed = 5;
// A match ends within this many rounds; a picture must have been taken by then.
constexpr int max_rounds = 9;

struct shot_taken {};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
    return 2;
  }
  pc::headless::machine m;
  m.clock_seconds = machine_seconds;
  pc::headless::reset(m);
  int driver = 0, graphics_mode = 0;
  pc::initgraph(&driver, &graphics_mode, "");
  sk::compute_layout();

  sk::game_settings s{};
  sk::set_default_settings(s);
  s.sound_on = 0;
  s.control_mode = demonstration;
  s.arena_size = large_arena;
  s.obstacle_level = medium_obstacles;
  s.slow_points_on = 1;
  s.tick_delay = sk::tick_delay_for(fastest_speed);

  std::int64_t ticks = 0;
  pc::headless::on_delay([&](std::uint16_t ms) {
    if (ms == s.tick_delay && ++ticks == shot_tick) throw shot_taken{};
  });
  bool taken = false;
  try {
    sk::match_state match{};
    for (int round = 0; round < max_rounds; ++round) {
      pc::cleardevice();
      sk::setup_round(match, s);
      if (sk::play_round(s, match) != sk::tick_crash) break;
    }
  } catch (const shot_taken&) {
    taken = true;
  }
  pc::headless::on_delay(nullptr);
  if (!taken) {
    std::fprintf(stderr, "make_screenshot: the match ended before tick %lld\n", static_cast<long long>(shot_tick));
    return 1;
  }
  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = pc::desktop::write_page_png(f, pc::desktop::png_effort::smallest);
  if (std::fclose(f) != 0 || !written) {
    std::fprintf(stderr, "make_screenshot: %s could not be written\n", argv[1]);
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
