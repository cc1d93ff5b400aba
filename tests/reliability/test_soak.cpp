// SPDX-License-Identifier: GPL-2.0-or-later
// Long runs: seeded matches in every control mode over every arena size, obstacle level,
// speed, slowing-point and sound setting and both screen heights, ticked one by one the
// way the screen flow ticks them, with the state and the screen checked after every tick
// and the heap compared before and after. The clock is virtual, so millions of ticks
// cost only their own work.
//
// SK_SOAK_TICKS sets the ticks per control mode (default 2,600,000: over ten million in
// all four).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "arena/arena_events.h"
#include "rules/match_state.h"
#include "match/round_setup.h"
#include "match/tick_loop.h"
#include "rules/game_settings.h"
#include "pc/graphics.h"
#include "hosts/headless/headless.h"
#include "pc/random.h"
#include "reliability/reliability_support.h"
#include "support/headless_fixture.h"

namespace {

using reliability::test_rng;
namespace lcg = reliability::lcg;

constexpr int escape_key = 27;
constexpr int combos = 3 * 4 * 5 * 2 * 2;  // arena, obstacles, speed, slowing points, sound
constexpr long full_scan_every = 4096;

long ticks_per_mode() {
  if (const char* v = std::getenv("SK_SOAK_TICKS")) {
    const long n = std::atol(v);
    if (n > 0) return n;
  }
  return 2600000;
}

struct totals {
  long ticks = 0, rounds = 0, matches = 0, won = 0, escaped = 0;
  long obstacles = 0, slowing_points = 0, keys = 0, full_scans = 0;
};

sk::game_settings settings_for(long combo, std::int16_t control_mode) {
  sk::game_settings s{};
  s.arena_size = static_cast<std::int16_t>(combo % 3 + 1);
  s.obstacle_level = static_cast<std::int16_t>(combo / 3 % 4 + 1);
  s.speed_level = static_cast<std::int16_t>(combo / 12 % 5 + 1);
  s.slow_points_on = static_cast<std::int16_t>(combo / 60 % 2);
  s.sound_on = static_cast<std::int16_t>(combo / 120 % 2);
  s.control_mode = control_mode;
  s.tick_delay = sk::tick_delay_for(s.speed_level);
  return s;
}

// A key a person (or a cat) might press: the steering keys of both players in either
// case, the arrows, and any other byte or extended key except Escape and its lookalike
// (an extended key whose second byte is 27 acts as Escape, as it always did).
void script_random_key(test_rng& rng) {
  static const char steering[] = "qaxcQAXC";
  static const int arrows[] = {72, 80, 75, 77};
  const std::uint64_t at = pc::headless::now_ms();
  const int kind = rng.below(10);
  if (kind < 4) {
    pc::headless::key_at(at, steering[rng.below(8)]);
  } else if (kind < 8) {
    pc::headless::extended_key_at(at, arrows[rng.below(4)]);
  } else {
    int b = 1 + rng.below(255);
    if (b == escape_key) b = 28;
    if (kind == 8) pc::headless::key_at(at, b);
    else pc::headless::extended_key_at(at, b);
  }
}

bool inside(const sk::player_state& p, int left, int top, int right, int bottom) {
  return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
}

bool fields_in_range(const sk::player_state& p) {
  return p.heading >= 1 && p.heading <= 4 && (p.slowed == 0 || p.slowed == 1) && p.slow_phase >= 0 &&
         p.slow_phase <= 3 && p.slow_budget >= 0 && p.slow_budget <= 1000 && (p.slowed == 1 || p.slow_phase == 0);
}

// One match with settings `s`, seeded through the clock, ticked as play_round ticks it.
// Returns false at the first broken rule (after recording it).
bool soak_match(const sk::game_settings& s, bool ega, long seed, int key_one_in, long tick_cap, test_rng& rng,
                totals& t) {
  pc::headless::machine m = ega ? support::ega() : support::vga();
  m.clock_seconds = seed;
  support::start_machine(m);

  const sk::arena_rect a = sk::arena_rect_for(s.arena_size);
  const int obstacle_draws = s.obstacle_level > 1 ? 3 : 0;
  const int slow_draws = s.slow_points_on == 1 ? 3 : 0;
  const int event_draws = obstacle_draws + slow_draws;
  const int odds = s.obstacle_level == 2 ? 1200 : s.obstacle_level == 3 ? 600 : 200;
  const bool humans = s.control_mode != 4;

  sk::match_state match{};
  long match_ticks = 0;

  for (;;) {  // rounds
    pc::cleardevice();
    std::uint32_t known = static_cast<std::uint32_t>(pc::time(nullptr) & 0xFFFF);
    sk::setup_round(match, s);
    if (lcg::catch_up(known, 8) < 0) {
      ADD_FAILURE() << "lost the random source after the round's set-up";
      return false;
    }
    ++t.rounds;

    for (;;) {  // ticks
      if (match.last_key == escape_key) {
        ++t.escaped;
        return true;
      }
      if (humans && key_one_in > 0 && rng.one_in(key_one_in)) {
        script_random_key(rng);
        ++t.keys;
      }
      if (match_ticks >= tick_cap && (match_ticks - tick_cap) % 1000 == 0) {
        // Long enough: leave the match as a player would (again, should a full buffer drop it).
        pc::headless::key_at(pc::headless::now_ms(), escape_key);
      }

      const sk::tick_result r = sk::run_tick(s, match);
      ++t.ticks;
      ++match_ticks;
      if (s.sound_on == 1) pc::headless::clear_speaker_log();

      if (match.green_score < 0 || match.green_score > 5 || match.blue_score < 0 || match.blue_score > 5) {
        ADD_FAILURE() << "score " << match.green_score << ":" << match.blue_score;
        return false;
      }
      if (!fields_in_range(match.green) || !fields_in_range(match.blue)) {
        ADD_FAILURE() << "a player's heading or slow-down left its range";
        return false;
      }
      if (t.ticks % full_scan_every == 0 || r != sk::tick_continue) {
        ++t.full_scans;
        if (!reliability::page_all_palette()) {
          ADD_FAILURE() << "a pixel outside the palette, tick " << match_ticks;
          return false;
        }
      }

      if (r == sk::tick_crash) {
        // Only a move into a wall's inner line or a trail ends a round, never one past it.
        if (!inside(match.green, a.left + 1, a.top + 1, a.right - 1, a.bottom - 1) ||
            !inside(match.blue, a.left + 1, a.top + 1, a.right - 1, a.bottom - 1)) {
          ADD_FAILURE() << "a crashed head beyond the wall";
          return false;
        }
        break;
      }
      if (r == sk::tick_won) {
        if (match.green_score != 5 && match.blue_score != 5) {
          ADD_FAILURE() << "a match won at " << match.green_score << ":" << match.blue_score;
          return false;
        }
        ++t.won;
        return true;
      }
      if (r != sk::tick_continue) {
        ADD_FAILURE() << "run_tick gave " << r;
        return false;
      }

      // The round goes on: both heads in the free inside, each on a trail pixel, or under a
      // slowing point or obstacle dropped there after it was drawn.
      const sk::player_state* heads[] = {&match.green, &match.blue};
      for (const sk::player_state* p : heads) {
        if (!inside(*p, a.left + 2, a.top + 2, a.right - 2, a.bottom - 2)) {
          ADD_FAILURE() << "a head at (" << p->x << ", " << p->y << ") outside the arena, tick " << match_ticks;
          return false;
        }
        const int c = pc::getpixel(p->x, p->y);
        if (!sk::is_blocking(static_cast<std::int16_t>(c)) && c != sk::slowing_point_colour) {
          ADD_FAILURE() << "a head pixel of colour " << c;
          return false;
        }
      }

      // Where this tick's events went: the last draws of the tick were theirs.
      const int drawn = lcg::catch_up(known, event_draws + 4);
      if (drawn < event_draws || drawn > event_draws + 2) {
        ADD_FAILURE() << "a tick drew " << drawn << " random numbers";
        return false;
      }
      if (event_draws > 0) {
        pc::srand(lcg::back(known, event_draws));
        if (obstacle_draws > 0) {
          const sk::spawn_point o = sk::pick_spawn_point(s.arena_size);
          const int roll = pc::random(odds);
          if (o.x < a.left || o.x + 7 > a.right || o.y < a.top || o.y + 7 > a.bottom) {
            ADD_FAILURE() << "an obstacle place (" << o.x << ", " << o.y << ") off the arena";
            return false;
          }
          if (roll < 10) {
            ++t.obstacles;
            if (support::count_colour(o.x, o.y, o.x + 7, o.y + 7, sk::wall_colour) == 0) {
              ADD_FAILURE() << "an obstacle that left no white pixel";
              return false;
            }
          }
        }
        if (slow_draws > 0) {
          const sk::spawn_point q = sk::pick_spawn_point(s.arena_size);
          const int roll = pc::random(800);
          if (!(q.x >= a.left + 2 && q.x <= a.right - 2 && q.y >= a.top + 2 && q.y <= a.bottom - 2)) {
            ADD_FAILURE() << "a slowing point place (" << q.x << ", " << q.y << ") off the free arena";
            return false;
          }
          if (roll < 10) {
            ++t.slowing_points;
            if (pc::getpixel(q.x, q.y) != sk::slowing_point_colour) {
              ADD_FAILURE() << "a slowing point not yellow";
              return false;
            }
          }
        }
        pc::srand(known);
      }
    }
  }
}

class soak : public ::testing::TestWithParam<int> {};

TEST_P(soak, every_setting_for_millions_of_ticks) {
  const auto mode = static_cast<std::int16_t>(GetParam());
  const long budget = ticks_per_mode();
  const long cap = budget / combos + 1;
  test_rng rng(static_cast<std::uint64_t>(mode));
  totals t;

  // Warm up: the headless machine's logs reach their size in the first matches.
  std::size_t heap_before = 0;
  bool measured = false;
  long match = 0;
  for (; t.ticks < budget || match < 2 * combos; ++match) {
    if (!measured && t.ticks >= budget / 20) {
      heap_before = reliability::heap_in_use();
      measured = true;
    }
    const long combo = match % combos;
    const sk::game_settings s = settings_for(combo, mode);
    const bool ega = (match + match / combos) % 2 == 1;
    const int key_styles[] = {0, 40, 6};  // run straight and crash, now and then, often
    const int key_one_in = key_styles[match % 3];
    const long seed = 1000 + match * 7919;
    ASSERT_TRUE(soak_match(s, ega, seed, key_one_in, cap, rng, t))
        << "mode " << mode << " match " << match << " arena " << s.arena_size << " obstacles "
        << s.obstacle_level << " speed " << s.speed_level << " slowing " << s.slow_points_on << " sound "
        << s.sound_on << (ega ? " 350 rows" : " 480 rows") << " seed " << seed;
  }
  t.matches = match;
  const std::size_t heap_after = reliability::heap_in_use();

  std::printf("soak mode %d: %ld ticks, %ld rounds, %ld matches (%ld won, %ld left by Escape), %ld obstacles, "
              "%ld slowing points, %ld keys, %ld full scans, heap %zu -> %zu bytes\n",
              mode, t.ticks, t.rounds, t.matches, t.won, t.escaped, t.obstacles, t.slowing_points, t.keys,
              t.full_scans, heap_before, heap_after);
  RecordProperty("ticks", static_cast<int>(t.ticks));
  EXPECT_GE(t.ticks, budget);
  EXPECT_GT(t.won, 0);
  EXPECT_GT(t.obstacles, 0);
  EXPECT_GT(t.slowing_points, 0);
  // The game allocates nothing; the machine's logs were grown in the warm-up.
  EXPECT_LT(heap_after, heap_before + 256 * 1024) << "heap grew from " << heap_before << " to " << heap_after;
}

std::string mode_name(const ::testing::TestParamInfo<int>& param) {
  static const char* const names[] = {"", "both_human", "green_computer", "blue_computer", "demonstration"};
  return names[param.param];
}

INSTANTIATE_TEST_SUITE_P(control_modes, soak, ::testing::Values(1, 2, 3, 4), mode_name);

}  // namespace
