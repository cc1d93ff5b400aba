// SPDX-License-Identifier: GPL-2.0-or-later
// Seeking in a watched playback: the screen at a target reached by a seek (back, which
// plays from the start again, or ahead) is the very screen reached by playing there.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "replay/fast_player.h"
#include "replay/recording_file.h"
#include "replay/screen_hash.h"
#include "replay/session.h"
#include "replay/state_hash.h"
#include "pc/tap_point.h"
#include "replay_support.h"

namespace {

using replay::watching::action;
using replay::watching::position;
using replay::watching::target;

struct loaded {
  std::vector<std::uint8_t> bytes;
  replay::summary sum;
};

loaded load(const std::string& name) {
  loaded l;
  std::string error;
  const std::string path = replay_support::golden_dir() + "/v2/" + name;
  EXPECT_TRUE(replay::load_recording(path, l.bytes, l.sum, error)) << error;
  return l;
}

// Where a playback stood at the first wait of each round, and every few seconds.
struct point {
  position at;
  std::uint64_t screen;
};

struct arrived {};  // thrown from the wait that reached a seek's target

// The screen with the records the last tick left (the scores among them): the first
// waits of two rounds can show the same fresh arena.
std::uint64_t seen() { return replay::state_hash(replay::last_tick_records()); }

const char* const goldens[] = {"two-humans.skr", "demo-obstacles.skr", "sound-on-off.skr", "ega-350.skr"};

class Seeking : public ::testing::TestWithParam<const char*> {};

// Plays the whole file, noting the first wait of each round.
std::vector<point> round_starts(const loaded& l) {
  std::vector<point> found;
  std::uint32_t rounds = 0;
  const replay::fast_result r = replay::play_watched(l.bytes, l.sum, [&] {
    const position at = replay::watched_position();
    if (at.rounds > rounds) {
      rounds = at.rounds;
      found.push_back(point{at, seen()});
    }
  });
  EXPECT_EQ(replay::exit_status(r), 0) << r.message;
  return found;
}

void expect_same(const position& a, const position& b, const std::string& what) {
  EXPECT_EQ(a.matches, b.matches) << what;
  EXPECT_EQ(a.rounds, b.rounds) << what;
  EXPECT_EQ(a.match_rounds, b.match_rounds) << what;
  EXPECT_EQ(a.game_ms, b.game_ms) << what;
}

// From the first wait of the last round, a seek back to round `r`: what it shows there.
point seek_back_from_the_last_round(const loaded& l, std::uint32_t last, std::uint32_t r, std::uint64_t& from_ms) {
  point got{};
  bool sought = false;
  try {
    replay::play_watched(l.bytes, l.sum, [&] {
      const position at = replay::watched_position();
      if (sought) {
        got = point{at, seen()};
        throw arrived{};
      }
      from_ms = at.game_ms;
      if (at.rounds == last) {
        sought = true;
        replay::seek_to(target{0, r, 0});
      }
    });
  } catch (const arrived&) {
  }
  replay::reset();
  EXPECT_TRUE(sought);
  return got;
}

TEST_P(Seeking, a_seek_back_to_every_round_shows_what_playing_there_shows) {
  const loaded l = load(GetParam());
  const std::vector<point> played = round_starts(l);
  // Play really happened: rounds, the game's time going on, the screens changing.
  ASSERT_GE(played.size(), 2u);
  EXPECT_GT(played.back().at.game_ms, played.front().at.game_ms);
  EXPECT_NE(played.back().screen, played.front().screen);
  const std::uint32_t last = played.back().at.rounds;
  for (const point& want : played) {
    std::uint64_t from_ms = 0;
    const point got = seek_back_from_the_last_round(l, last, want.at.rounds, from_ms);
    const std::string what = std::string(GetParam()) + ", round " + std::to_string(want.at.rounds);
    // It went back (to the round it was in too: from that round's first wait, again).
    EXPECT_LE(got.at.game_ms, from_ms) << what;
    if (want.at.rounds < last) EXPECT_LT(got.at.game_ms, from_ms) << what;
    expect_same(got.at, want.at, what);
    EXPECT_EQ(replay::hash_text(got.screen), replay::hash_text(want.screen)) << what;
  }
}

TEST_P(Seeking, the_watching_keys_go_where_playing_goes) {
  const loaded l = load(GetParam());
  const std::vector<point> played = round_starts(l);
  ASSERT_GE(played.size(), 2u);
  // PageDown from the start to each round in turn, then PageUp back from the last, then
  // Home: each arrival against the plain playback's.
  std::vector<point> arrivals;
  std::size_t step = 0;
  const std::size_t downs = played.size();
  bool pending = false;
  try {
    replay::play_watched(l.bytes, l.sum, [&] {
      if (pending || step == 0) {
        if (step > 0) arrivals.push_back(point{replay::watched_position(), seen()});
        pending = true;
        // Counted first: a key that goes back throws out of here (the wait it arrives
        // at comes after).
        const std::size_t now = step++;
        if (now < downs)
          replay::watch(action::next_round);
        else if (now < 2 * downs - 1)
          replay::watch(action::previous_round);
        else if (now == 2 * downs - 1)
          replay::watch(action::start);
        else
          throw arrived{};
      }
    });
  } catch (const arrived&) {
  }
  replay::reset();
  ASSERT_EQ(arrivals.size(), 2 * downs);
  for (std::size_t i = 0; i < downs; ++i) {
    expect_same(arrivals[i].at, played[i].at, "PageDown " + std::to_string(i + 1));
    EXPECT_EQ(arrivals[i].screen, played[i].screen) << "PageDown " << i + 1;
  }
  for (std::size_t i = 0; i + 1 < downs; ++i) {
    const point& want = played[downs - 2 - i];
    expect_same(arrivals[downs + i].at, want.at, "PageUp " + std::to_string(i + 1));
    EXPECT_EQ(arrivals[downs + i].screen, want.screen) << "PageUp " << i + 1;
  }
  EXPECT_EQ(arrivals.back().at.game_ms, 0u) << "Home: the first wait of all";
  EXPECT_EQ(arrivals.back().at.matches, 0u);
}

INSTANTIATE_TEST_SUITE_P(golden, Seeking, ::testing::ValuesIn(goldens), [](const auto& info) {
  std::string name = info.param;
  name = name.substr(0, name.find('.'));
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
});

TEST(Seeking, right_and_left_land_on_the_first_wait_ten_seconds_on_or_back) {
  const loaded l = load("two-humans.skr");
  // Every wait of the plain playback.
  std::vector<point> waits;
  replay::play_watched(l.bytes, l.sum, [&] { waits.push_back(point{replay::watched_position(), seen()}); });
  replay::reset();
  ASSERT_GT(waits.size(), 100u);
  const std::uint64_t end_ms = waits.back().at.game_ms;
  ASSERT_GT(end_ms, 3 * replay::watching::jump_ms);
  const auto first_at = [&](std::uint64_t ms) {
    for (const point& w : waits)
      if (w.at.game_ms >= ms) return w;
    return waits.back();
  };
  // From a wait every 7 s: Right, then Left, then Left again.
  for (std::uint64_t from = 0; from + replay::watching::jump_ms < end_ms; from += 7000) {
    std::vector<point> got;
    const action keys[] = {action::ahead, action::back, action::back};
    try {
      replay::play_watched(l.bytes, l.sum, [&] {
        const position at = replay::watched_position();
        if (got.empty() && at.game_ms < from) return;
        got.push_back(point{at, seen()});
        if (got.size() > 3) throw arrived{};
        replay::watch(keys[got.size() - 1]);
      });
    } catch (const arrived&) {
    }
    replay::reset();
    ASSERT_EQ(got.size(), 4u) << from;
    const std::uint64_t start = got[0].at.game_ms;
    const std::uint64_t jump = replay::watching::jump_ms;
    const point wants[] = {first_at(start + jump), first_at(got[1].at.game_ms - jump),
                           first_at(got[2].at.game_ms > jump ? got[2].at.game_ms - jump : 0)};
    for (int k = 0; k < 3; ++k) {
      const std::string what = "from " + std::to_string(start) + " ms, key " + std::to_string(k + 1);
      expect_same(got[k + 1].at, wants[k].at, what);
      EXPECT_EQ(got[k + 1].screen, wants[k].screen) << what;
    }
  }
}

}  // namespace

namespace {

TEST(Watching, the_tones_sound_only_at_the_recordings_own_pace) {
  const loaded l = load("sound-on-off.skr");
  std::vector<bool> heard;
  const action keys[] = {action::faster, action::slower, action::slower, action::faster, action::next_round};
  std::size_t next = 0;
  try {
    replay::play_watched(l.bytes, l.sum, [&] {
      heard.push_back(pc::tap::tones_heard());
      if (next == std::size(keys)) throw arrived{};
      replay::watch(keys[next++]);
    });
  } catch (const arrived&) {
  }
  replay::reset();
  // 1x, 2x, 1x, 1/2x, 1x, and 1x again once the seek to the next round is over.
  const std::vector<bool> want = {true, false, true, false, true, true};
  EXPECT_EQ(heard, want);
  EXPECT_TRUE(pc::tap::tones_heard()) << "without a playback the tones sound";
}

}  // namespace
