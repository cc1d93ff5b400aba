// SPDX-License-Identifier: GPL-2.0-or-later
// A watcher's game over the room's log: both players' promises, the one that went first
// no longer waited for, the catch-up and its end, and the hashes.
#include "net/watch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "pc/keyboard.h"

namespace {

using net::input;
using net::seat;
using net::watch;

input promise(std::uint32_t upto, std::initializer_list<std::pair<std::uint32_t, net::key_code>> keys = {}) {
  input m;
  m.upto_ms = upto;
  for (const auto& [at, k] : keys) m.keys[m.count++] = net::key{at, k.value, k.extended};
  return m;
}

void take(watch& w, seat s, const input& m) {
  std::string why;
  ASSERT_TRUE(w.take_input(s, m, why)) << why;
}

TEST(Watch, AWaitEndsWhenBothHavePromisedAndKeysGoInByTimeThenSeat) {
  watch w;
  take(w, seat::guest, promise(30, {{20, {false, '1'}}, {25, {false, '2'}}}));
  EXPECT_FALSE(w.may_end(10));  // the host has promised nothing yet
  take(w, seat::host, promise(25, {{20, {false, '3'}}}));
  EXPECT_TRUE(w.may_end(25));
  EXPECT_FALSE(w.may_end(26));
  const auto keys = w.wait_ends(25);
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].value, '3');  // at 20: the host's first
  EXPECT_EQ(keys[1].value, '1');
  EXPECT_EQ(keys[2].value, '2');
  EXPECT_EQ(w.game_time(), 25u);
}

TEST(Watch, InAMatchAKeyOfTheOtherColourGoesInOnNoSide) {
  watch w;
  w.match_begins();
  // The host's arrow and the guest's q would steer the other's colour: dropped, as the
  // players' own PCs drop them.
  take(w, seat::host, promise(50, {{10, {true, pc::scan_up}}, {11, {false, 'q'}}}));
  take(w, seat::guest, promise(50, {{12, {false, 'q'}}, {13, {true, pc::scan_down}}}));
  const auto keys = w.wait_ends(50);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].value, 'q');
  EXPECT_FALSE(keys[0].extended);
  EXPECT_EQ(keys[1].value, pc::scan_down);
}

TEST(Watch, ThePlayerWhoWentFirstIsNotWaitedForTheLastEndsTheMatch) {
  watch w;
  take(w, seat::host, promise(100));
  take(w, seat::guest, promise(60));
  EXPECT_EQ(w.covered(), 60u);
  w.player_gone(seat::guest);  // the host plays on alone
  EXPECT_EQ(w.covered(), 100u);
  EXPECT_FALSE(w.players_gone());
  take(w, seat::host, promise(400));
  EXPECT_TRUE(w.may_end(400));
  std::string why;
  EXPECT_TRUE(w.take_input(seat::guest, promise(70), why));  // after it went: counts no more
  EXPECT_EQ(w.covered(), 400u);
  w.player_gone(seat::host);
  EXPECT_TRUE(w.players_gone());
  EXPECT_EQ(w.covered(), 400u);  // what the last one promised is all there is
  EXPECT_FALSE(w.may_end(401));
}

TEST(Watch, APlayerThatBreaksTheOrderIsRefused) {
  watch w;
  take(w, seat::host, promise(50));
  std::string why;
  EXPECT_FALSE(w.take_input(seat::host, promise(40), why));
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(w.take_input(seat::host, promise(90, {{45, {false, 'a'}}}), why));
  EXPECT_FALSE(w.take_input(seat::watcher, promise(90), why));
}

TEST(Watch, CatchesUpWhileTheLogComesFasterThanThePlayersThenFollowsAtPace) {
  struct step {
    std::uint64_t wall_ms;
    std::uint32_t covered;
    bool fast_after;
  };
  // A stall, the log's burst going on (promises 100 times the wall clock), then promises
  // at the players' pace: caught up once the settle time shows it.
  const step steps[] = {
      {1000, 5000, true},  {1030, 8000, true},  {1045, 12000, true}, {1050, 12005, true},
      {1080, 12035, true}, {1090, 12045, false},
  };
  watch w;
  EXPECT_TRUE(w.catching_up());
  std::uint32_t upto = 0;
  for (const step& s : steps) {
    if (s.covered > upto) {
      take(w, seat::host, promise(s.covered));
      take(w, seat::guest, promise(s.covered));
      upto = s.covered;
    }
    w.stalled(s.wall_ms);
    EXPECT_EQ(w.catching_up(), s.fast_after) << "at " << s.wall_ms;
  }
  // At pace, a watcher left far behind (a slow machine) catches up again.
  w.wait_ends(upto - net::catch_up_behind_ms - 20);
  w.wait_begins(upto - net::catch_up_behind_ms - 10);
  EXPECT_TRUE(w.catching_up());
  // One that is only a little behind does not.
  watch near;
  take(near, seat::host, promise(500));
  take(near, seat::guest, promise(500));
  near.stalled(0);
  near.stalled(net::catch_up_settle_ms);
  ASSERT_FALSE(near.catching_up());
  near.wait_begins(200);
  EXPECT_FALSE(near.catching_up());
}

TEST(Watch, AtPaceAWatcherFarBehindSleepsHalfItsWaits) {
  struct row {
    std::uint32_t promised, end;
    bool hurries;
  };
  constexpr std::uint32_t delay = 20;
  const row rows[] = {
      {1000, 990, false},                                   // close behind, as at pace
      {1000, 1000 - delay - net::follow_closer_ms, false},  // just within
      {1000, 1000 - delay - net::follow_closer_ms - 1, true},
      {1000, 1200, false},  // waits for the promise
  };
  for (const row& r : rows) {
    watch w;
    take(w, seat::host, promise(r.promised));
    take(w, seat::guest, promise(r.promised));
    w.stalled(0);
    w.stalled(net::catch_up_settle_ms);
    ASSERT_FALSE(w.catching_up());
    EXPECT_EQ(w.hurries(r.end, delay), r.hurries) << r.end;
  }
  watch fast;  // catching up: no sleep at all, never half of one
  take(fast, seat::host, promise(5000));
  take(fast, seat::guest, promise(5000));
  EXPECT_FALSE(fast.hurries(10, delay));
}

TEST(Watch, HashesAreComparedWhicheverComesFirst) {
  const auto at = [](std::uint32_t tick, std::uint64_t value) {
    net::hash h;
    h.match = 1;
    h.tick = tick;
    h.at_ms = tick * 20;
    h.round = 1;
    h.value = value;
    return h;
  };
  watch w;
  std::string why;
  EXPECT_TRUE(w.players_hash(at(1000, 7), why));  // the players' first
  EXPECT_TRUE(w.players_hash(at(1000, 7), why));  // and the other player's
  EXPECT_TRUE(w.own_hash(at(1000, 7), why));
  EXPECT_TRUE(w.own_hash(at(2000, 9), why));  // this game's first
  EXPECT_FALSE(w.players_hash(at(2000, 8), why));
  EXPECT_NE(why.find("tick 2000"), std::string::npos) << why;
  EXPECT_TRUE(w.players_hash(at(3000, 5), why));
  EXPECT_FALSE(w.own_hash(at(3000, 6), why));
}

}  // namespace
