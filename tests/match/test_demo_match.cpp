// SPDX-License-Identifier: GPL-2.0-or-later
// Whole demonstration matches, seeded through the virtual clock and played the way the
// screen flow plays them: clear, set up, play while rounds end in a crash, stop at the win.
// Their outcome is pinned in fixtures/demo_match.txt; run with SK_UPDATE_FIXTURES=1 to
// write it anew after a deliberate change of play.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rules/match_state.h"
#include "match/round_setup.h"
#include "match/tick_loop.h"
#include "rules/game_settings.h"
#include "pc/graphics.h"
#include "hosts/headless/headless.h"
#include "rules/layout.h"

namespace {

struct demo_case {
  const char* name;
  int height;
  long clock_seconds;
  std::int16_t arena_size, obstacle_level, slow_points_on;
};

const demo_case cases[] = {
    {"vga-medium-defaults", 480, 1000, 2, 2, 1},
    {"vga-large-unbearable", 480, 777777, 3, 4, 1},
    {"vga-small-plain", 480, 31, 1, 1, 0},
    {"ega-large-many", 350, 86400, 3, 3, 1},
    {"ega-small-medium", 350, 5555, 1, 2, 1},
};

constexpr int tick_limit = 5000000;  // a round that runs longer than this is a fault

// "name: G:B rounds N ticks a b c": the line the fixture holds for one match.
std::string play_demo(const demo_case& c) {
  pc::headless::machine m;
  m.height = c.height;
  m.clock_seconds = c.clock_seconds;
  pc::headless::reset(m);
  int driver = 0, graphics_mode = 0;
  pc::initgraph(&driver, &graphics_mode, "");
  sk::compute_layout();

  sk::game_settings s{};
  sk::set_default_settings(s);
  s.sound_on = 0;  // with sound off the only pauses are ticks, messages and the winner's screen
  s.arena_size = c.arena_size;
  s.obstacle_level = c.obstacle_level;
  s.slow_points_on = c.slow_points_on;
  s.control_mode = 4;
  s.speed_level = 5;
  s.tick_delay = sk::tick_delay_for(s.speed_level);

  // Every tick pauses tick_delay once; the crash message's 1500 ms closes a round.
  std::vector<int> ticks(1, 0);
  pc::headless::on_delay([&](std::uint16_t ms) {
    if (ms == s.tick_delay) {
      if (++ticks.back() > tick_limit) throw pc::headless::program_end{99, false, false};
    } else if (ms == 1500) {
      ticks.push_back(0);
    }
  });

  sk::match_state match{};
  sk::tick_result r = sk::tick_crash;
  int rounds = 0;
  while (r == sk::tick_crash && rounds < 20) {
    pc::cleardevice();
    sk::setup_round(match, s);
    r = sk::play_round(s, match);
    ++rounds;
  }
  pc::headless::on_delay(nullptr);

  std::ostringstream line;
  line << c.name << ": " << match.green_score << ":" << match.blue_score << " rounds " << rounds
       << (r == sk::tick_won ? "" : " NOT WON") << " ticks";
  for (int t : ticks) line << ' ' << t;
  return line.str();
}

std::string fixture_path() {
  std::string here = __FILE__;
  return here.substr(0, here.find_last_of('/')) + "/fixtures/demo_match.txt";
}

std::vector<std::string> read_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);)
    if (!l.empty() && l[0] != '#') lines.push_back(l);
  return lines;
}

TEST(DemoMatch, SeededMatchesEndAsRecorded) {
  std::vector<std::string> played;
  for (const demo_case& c : cases) played.push_back(play_demo(c));

  if (const char* update = std::getenv("SK_UPDATE_FIXTURES"); update && *update == '1') {
    std::ofstream out(fixture_path());
    out << "# name: green:blue rounds N ticks <per round, the last is the tick that ends the match>\n";
    for (const std::string& l : played) out << l << '\n';
    GTEST_SKIP() << "fixture written: " << fixture_path();
  }

  const std::vector<std::string> recorded = read_lines(fixture_path());
  ASSERT_EQ(recorded.size(), played.size()) << "fixture " << fixture_path();
  for (std::size_t i = 0; i < played.size(); ++i)
    EXPECT_EQ(played[i], recorded[i]) << "played vs. " << fixture_path() << " (SK_UPDATE_FIXTURES=1 rewrites it)";
}

TEST(DemoMatch, SameSeedSameMatch) {
  EXPECT_EQ(play_demo(cases[0]), play_demo(cases[0]));
}

}  // namespace
