// SPDX-License-Identifier: GPL-2.0-or-later
// Two lockstep records wired back to back through a simulated network: both sides must
// put the same keys into their buffers at the same game times, whatever the delays.
#include "net/lockstep.h"
#include "net/watch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "pc/keyboard.h"

namespace {

using net::input;
using net::key_code;
using net::lockstep;
using net::seat;
using net::timed_key;

// One side's view of what went into its buffer: at which game time, which key.
struct put_in {
  std::uint32_t at_ms;
  bool extended;
  std::uint8_t value;
  bool operator==(const put_in&) const = default;
};

// The game both sides run: a fixed list of waits (delays of 1 to 40 ms, and the odd
// getch slice); a match from wait `match_from` to `match_to`.
struct script {
  std::vector<std::uint32_t> waits;
  std::size_t match_from = 0, match_to = 0;
};

script make_script(std::mt19937& rng, std::size_t n) {
  script s;
  std::uniform_int_distribution<int> len(0, 9);
  for (std::size_t i = 0; i < n; ++i) {
    const int r = len(rng);
    s.waits.push_back(r < 6 ? 1u : r < 8 ? net::getch_slice_ms : 40u);
  }
  s.match_from = n / 5;
  s.match_to = n * 4 / 5;
  return s;
}

// A link in one direction: messages arrive in the order sent (a stream), each after its
// own latency, so several may come at once and the two directions interleave freely.
struct link {
  std::uint64_t base_us, jitter_us;
  std::deque<std::pair<std::uint64_t, input>> flight;
  std::uint64_t last_arrival = 0;
  std::size_t sent = 0;
};

struct side {
  lockstep ls;
  const script* game;
  std::size_t wait = 0;
  bool in_wait = false;
  std::uint32_t wait_end = 0;
  std::uint64_t deadline_us = 0;
  std::vector<put_in> log;
  std::uint64_t stalled_us = 0;
  std::uint64_t started_us;

  side(seat s, std::uint32_t delay, const script* g, std::uint64_t start) : ls(s, delay), game(g), started_us(start) {}

  bool done() const { return wait >= game->waits.size(); }
  // Keys are typed only where the mapping at the typing and the match at the putting in
  // agree (not just before a match begins or ends), and not so late that the game ends
  // before they are due: so each one typed must go in.
  bool may_type() const {
    constexpr std::size_t margin = 100;  // waits: at least 100 ms, more than any delay here
    const auto near = [&](std::size_t at) { return wait + margin >= at && wait <= at; };
    return !done() && !near(game->match_from) && !near(game->match_to) && wait + margin < game->waits.size();
  }

  void step(std::uint64_t now) {
    if (done() || now < started_us) return;
    if (!in_wait) {
      if (wait == game->match_from) ls.match_begins();
      if (wait == game->match_to) ls.match_ends();
      const std::uint32_t t = ls.game_time();
      wait_end = t + game->waits[wait];
      deadline_us = std::max(deadline_us, now) + game->waits[wait] * 1000ull;
      ls.wait_begins(t, wait_end, deadline_us);
      in_wait = true;
    }
    if (now < deadline_us) return;
    if (!ls.may_end(wait_end)) {
      stalled_us += 100;
      return;
    }
    for (const key_code k : ls.wait_ends(wait_end)) log.push_back({wait_end, k.extended, k.value});
    in_wait = false;
    ++wait;
  }
};

// The room's log as the server keeps it: every player's INPUT in the order they came.
using room_log = std::vector<std::pair<seat, input>>;

void send(side& from, link& l, std::uint64_t now, std::mt19937& rng, room_log& log) {
  if (!from.ls.send_due(now, now / 1000)) return;
  std::uniform_int_distribution<std::uint64_t> j(0, l.jitter_us);
  const std::uint64_t arrival = std::max(l.last_arrival, now + l.base_us + j(rng));
  l.last_arrival = arrival;
  l.flight.emplace_back(arrival, from.ls.take_outgoing(now, now / 1000));
  log.emplace_back(from.ls.me(), l.flight.back().second);
  ++l.sent;
}

void deliver(link& l, side& to, std::uint64_t now) {
  while (!l.flight.empty() && l.flight.front().first <= now) {
    std::string why;
    ASSERT_TRUE(to.ls.take_remote(l.flight.front().second, why)) << why;
    l.flight.pop_front();
  }
}

// An INPUT of plain keys.
input in(std::uint32_t upto, std::initializer_list<std::pair<std::uint32_t, char>> keys) {
  input m;
  m.upto_ms = upto;
  for (const auto& [at, c] : keys) m.keys[m.count++] = net::key{at, static_cast<std::uint8_t>(c), false};
  return m;
}

const key_code typed_keys[] = {
    {true, pc::scan_up}, {true, pc::scan_down}, {true, pc::scan_left}, {true, pc::scan_right},
    {false, 'q'},        {false, 'A'},          {false, 'x'},          {false, 'c'},
    {false, '1'},        {false, ' '},          {false, 27},           {true, 81 /* Page Down */},
};

struct outcome {
  std::vector<put_in> host, guest;
  std::uint64_t host_stall_us, guest_stall_us, end_us;
  std::size_t typed_host = 0, typed_guest = 0, messages = 0;
  room_log log;
  script game;
};

outcome run(std::uint32_t seed, std::uint32_t delay_ms, std::uint64_t latency_us, std::uint64_t jitter_us,
            std::uint64_t guest_start_us) {
  std::mt19937 rng(seed);
  const script game = make_script(rng, 3000);
  side host(seat::host, delay_ms, &game, 0), guest(seat::guest, delay_ms, &game, guest_start_us);
  link to_guest{latency_us, jitter_us, {}, 0, 0}, to_host{latency_us, jitter_us, {}, 0, 0};
  std::bernoulli_distribution press(0.004);
  std::uniform_int_distribution<std::size_t> which(0, std::size(typed_keys) - 1);
  outcome o;
  std::uint64_t now = 0;
  for (; !(host.done() && guest.done()) && now < 600'000'000; now += 100) {
    deliver(to_host, host, now);
    deliver(to_guest, guest, now);
    if (host.may_type() && press(rng)) o.typed_host += host.ls.local_key(typed_keys[which(rng)], now);
    if (guest.may_type() && now >= guest_start_us && press(rng))
      o.typed_guest += guest.ls.local_key(typed_keys[which(rng)], now);
    host.step(now);
    guest.step(now);
    send(host, to_guest, now, rng, o.log);
    if (now >= guest_start_us) send(guest, to_host, now, rng, o.log);
  }
  o.game = game;
  o.host = host.log;
  o.guest = guest.log;
  o.host_stall_us = host.stalled_us;
  o.guest_stall_us = guest.stalled_us;
  o.end_us = now;
  o.messages = to_guest.sent + to_host.sent;
  return o;
}

struct network_case {
  const char* name;
  std::uint32_t delay_ms;
  std::uint64_t latency_us, jitter_us, guest_start_us;
};

class Lockstep : public ::testing::TestWithParam<network_case> {};

TEST_P(Lockstep, BothSidesPutTheSameKeysInAtTheSameGameTimes) {
  const network_case c = GetParam();
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    const outcome o = run(seed, c.delay_ms, c.latency_us, c.jitter_us, c.guest_start_us);
    // Play happened: both finished, keys of both sides went in.
    ASSERT_LT(o.end_us, 600'000'000u);
    ASSERT_GT(o.typed_host, 5u);
    ASSERT_GT(o.typed_guest, 5u);
    EXPECT_EQ(o.host, o.guest) << c.name << " seed " << seed;
    // No key lost or doubled: every key typed and kept by the mapping went in once
    // (the fairness filter drops none of them: the mapping already made them the typer's own).
    EXPECT_EQ(o.host.size(), o.typed_host + o.typed_guest) << c.name << " seed " << seed;
    // Times never go back.
    for (std::size_t i = 1; i < o.host.size(); ++i) EXPECT_LE(o.host[i - 1].at_ms, o.host[i].at_ms);
  }
}

// A watcher plays the same script from the room's log, taking in the log only as far as
// each wait needs (so it stands at every point of the stream once): it puts in the very
// keys the players did, at the same game times.
std::vector<put_in> watch_the_log(const outcome& o) {
  net::watch w;
  std::vector<put_in> put;
  std::size_t next = 0;
  for (std::size_t i = 0; i < o.game.waits.size(); ++i) {
    if (i == o.game.match_from) w.match_begins();
    if (i == o.game.match_to) w.match_ends();
    const std::uint32_t end = w.game_time() + o.game.waits[i];
    w.wait_begins(end);
    while (!w.may_end(end)) {
      if (next == o.log.size()) return put;  // the log ends here
      std::string why;
      EXPECT_TRUE(w.take_input(o.log[next].first, o.log[next].second, why)) << why;
      ++next;
    }
    for (const key_code k : w.wait_ends(end)) put.push_back({end, k.extended, k.value});
  }
  return put;
}

TEST_P(Lockstep, AWatcherOfTheRoomsLogPutsInWhatThePlayersDid) {
  const network_case c = GetParam();
  for (std::uint32_t seed = 1; seed <= 2; ++seed) {
    const outcome o = run(seed, c.delay_ms, c.latency_us, c.jitter_us, c.guest_start_us);
    ASSERT_GT(o.typed_host, 5u);
    ASSERT_GT(o.typed_guest, 5u);
    ASSERT_EQ(o.host, o.guest);
    EXPECT_EQ(watch_the_log(o), o.host) << c.name << " seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Networks, Lockstep,
    ::testing::Values(network_case{"loopback", 8, 50, 20, 0}, network_case{"lan_late_guest", 10, 1000, 500, 3000},
                      network_case{"wan_40ms_rtt", 38, 20000, 5000, 20000},
                      network_case{"delay_below_latency", 2, 15000, 8000, 0},
                      network_case{"transatlantic", 90, 75000, 10000, 75000}),
    [](const ::testing::TestParamInfo<network_case>& i) { return std::string(i.param.name); });

TEST(Lockstep, AnInputDelayThatCoversTheLinkCostsNoPace) {
  // 1 ms waits, 40 ms round trip: the chosen delay keeps both sides from stalling beyond a
  // few startup milliseconds.
  std::vector<std::uint64_t> rtt(20, 40000);
  for (std::size_t i = 0; i < rtt.size(); i += 2) rtt[i] += 5000;
  const std::uint32_t d = net::choose_input_delay_ms(rtt);
  const outcome o = run(7, d, 20000, 2500, 20000);
  EXPECT_EQ(o.host, o.guest);
  EXPECT_LT(o.host_stall_us, 60'000u);
  EXPECT_LT(o.guest_stall_us, 60'000u);
}

TEST(Lockstep, InputDelayFromTheRoundTrip) {
  struct row {
    std::vector<std::uint64_t> rtt_us;
    std::uint32_t want_ms;
  };
  const row rows[] = {
      {{100, 100, 100}, 15},                     // loopback: two periods and 2 ms, rounded up
      {{40000, 40000, 40000}, 34},               // 20 + 12 + 2
      {{30000, 40000, 50000}, 48},               // jitter 6.67 ms counted twice: 20 + 13.3 + 14
      {{1000000, 1000000}, net::max_input_delay_ms},
  };
  for (const row& r : rows) EXPECT_EQ(net::choose_input_delay_ms(r.rtt_us), r.want_ms);
}

TEST(Lockstep, KeysAreEachSeatsOwnInAMatch) {
  struct row {
    seat typed_on;
    bool in_match;
    key_code typed;
    bool kept;
    key_code becomes;
  };
  const row rows[] = {
      {seat::host, true, {true, pc::scan_up}, true, {false, 'q'}},
      {seat::host, true, {true, pc::scan_right}, true, {false, 'c'}},
      {seat::host, true, {false, 'X'}, true, {false, 'X'}},
      {seat::host, true, {false, 'H'}, false, {}},  // its code is blue's up
      {seat::guest, true, {false, 'q'}, true, {true, pc::scan_up}},
      {seat::guest, true, {false, 'A'}, true, {true, pc::scan_down}},
      {seat::guest, true, {false, 'x'}, true, {true, pc::scan_left}},
      {seat::guest, true, {true, pc::scan_left}, true, {true, pc::scan_left}},
      {seat::guest, true, {true, 81}, false, {}},  // Page Down's code is green's Q
      {seat::guest, true, {false, 27}, true, {false, 27}},
      {seat::guest, false, {false, 'a'}, true, {false, 'a'}},  // the question's a
      {seat::host, false, {true, pc::scan_up}, true, {true, pc::scan_up}},
  };
  for (const row& r : rows) {
    const auto got = net::map_key_for_seat(r.typed_on, r.in_match, r.typed);
    ASSERT_EQ(got.has_value(), r.kept) << int(r.typed.value);
    if (got) {
      EXPECT_EQ(got->extended, r.becomes.extended);
      EXPECT_EQ(got->value, r.becomes.value);
    }
  }
}

TEST(Lockstep, AWaitEndsOnlyWithThePromiseAndKeysGoInByTimeThenSeat) {
  lockstep host(seat::host, 5), guest(seat::guest, 5);
  host.wait_begins(0, 10, 10000);
  guest.wait_begins(0, 10, 10000);
  // Both type at position 2: both keys at 7; the host's goes first on both sides.
  ASSERT_TRUE(guest.local_key({false, '1'}, 2000));
  ASSERT_TRUE(host.local_key({false, '2'}, 2000));
  EXPECT_FALSE(host.may_end(10));
  std::string why;
  const input from_guest = guest.take_outgoing(3000, 3);
  const input from_host = host.take_outgoing(3000, 3);
  EXPECT_EQ(from_guest.upto_ms, 7u);  // at 3, anything typed from now on is at 8 or later
  ASSERT_TRUE(host.take_remote(from_guest, why)) << why;
  ASSERT_TRUE(guest.take_remote(from_host, why)) << why;
  EXPECT_FALSE(host.may_end(10));  // promised up to 8 only
  const input later = guest.take_outgoing(10000, 10);
  EXPECT_EQ(later.upto_ms, 14u);
  ASSERT_TRUE(host.take_remote(later, why)) << why;
  ASSERT_TRUE(host.may_end(10));
  const auto keys = host.wait_ends(10);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].value, '2');
  EXPECT_EQ(keys[1].value, '1');
  EXPECT_EQ(host.game_time(), 10u);
}

TEST(Lockstep, APeerThatBreaksTheOrderIsRefused) {
  lockstep host(seat::host, 5);
  std::string why;
  ASSERT_TRUE(host.take_remote(in(20, {{15, 'a'}}), why));
  EXPECT_FALSE(host.take_remote(in(19, {}), why));  // a promise taken back
  EXPECT_FALSE(host.take_remote(in(30, {{20, 'a'}}), why));  // a key inside a promise made
  EXPECT_FALSE(host.take_remote(in(30, {{25, 'a'}, {24, 'b'}}), why));
  EXPECT_FALSE(host.take_remote(in(30, {{31, 'a'}}), why));  // beyond its own promise
  EXPECT_TRUE(host.take_remote(in(30, {{21, 'a'}}), why)) << why;
}

TEST(Lockstep, TheRemainingSideWaitsTenSecondsThenPlaysAlone) {
  lockstep guest(seat::guest, 5);
  std::string why;
  ASSERT_TRUE(guest.take_remote(in(100, {}), why));
  guest.peer_left(1000);
  guest.check_away(1000 + net::going_away_ms - 1);
  EXPECT_TRUE(guest.away());
  EXPECT_FALSE(guest.may_end(200));
  guest.check_away(1000 + net::going_away_ms);
  EXPECT_TRUE(guest.alone());
  EXPECT_TRUE(guest.may_end(200));
  ASSERT_TRUE(guest.take_remote(in(300, {{250, 'a'}}), why));  // counts no more
  guest.wait_begins(0, 400, 0);
  EXPECT_TRUE(guest.wait_ends(400).empty());
}

TEST(Lockstep, ASilentOtherSideCountsAsGoneAwaySinceItWasLastHeard) {
  // A network cut off between the other side and the server: nothing comes, not even
  // its keep-alive, and the server does not say so for 30 s.
  lockstep host(seat::host, 5);
  host.heard_from_peer(1000);
  host.check_silence(1000 + net::peer_silent_ms - 1);
  EXPECT_FALSE(host.away());
  host.check_silence(1000 + net::peer_silent_ms);
  EXPECT_TRUE(host.away());
  host.check_away(1000 + net::going_away_ms - 1);
  EXPECT_FALSE(host.alone());
  host.check_away(1000 + net::going_away_ms);  // ten seconds after it was last heard
  EXPECT_TRUE(host.alone());
  // Heard again within the ten seconds: it was only the network.
  lockstep guest(seat::guest, 5);
  guest.heard_from_peer(0);
  guest.check_silence(net::peer_silent_ms);
  ASSERT_TRUE(guest.away());
  guest.heard_from_peer(net::peer_silent_ms + 500);
  EXPECT_FALSE(guest.away());
  guest.check_away(net::going_away_ms + 1);
  EXPECT_FALSE(guest.alone());
  // Away by the server's word: only the server's word (or the ten seconds) ends it.
  guest.peer_left(20000);
  guest.heard_from_peer(20001);
  EXPECT_TRUE(guest.away());
}

TEST(Lockstep, ABackInTimeEndsTheWaiting) {
  lockstep guest(seat::guest, 5);
  guest.peer_left(0);
  guest.peer_back();
  guest.check_away(net::going_away_ms * 2);
  EXPECT_FALSE(guest.alone());
  EXPECT_FALSE(guest.away());
}

TEST(Lockstep, PromisesGoOutBatchedAndKeysAtOnce) {
  lockstep host(seat::host, 5);
  host.wait_begins(0, 100, 100000);
  EXPECT_TRUE(host.send_due(0, 0));  // the first promise
  host.take_outgoing(0, 0);
  EXPECT_FALSE(host.send_due(1000, 1));                         // grown, but the period not over
  EXPECT_TRUE(host.send_due(net::promise_period_ms * 1000, net::promise_period_ms));
  host.take_outgoing(net::promise_period_ms * 1000, net::promise_period_ms);
  EXPECT_FALSE(host.send_due(net::promise_period_ms * 1000 + 100, net::promise_period_ms + 1));
  ASSERT_TRUE(host.local_key({false, 'a'}, net::promise_period_ms * 1000 + 200));
  EXPECT_TRUE(host.send_due(net::promise_period_ms * 1000 + 200, net::promise_period_ms + 1));
  const input b = host.take_outgoing(net::promise_period_ms * 1000 + 200, net::promise_period_ms + 1);
  ASSERT_EQ(b.count, 1u);
  EXPECT_GE(b.upto_ms, b.keys[0].at_ms);
  // A key typed at once after gets a later time than what was just promised.
  ASSERT_TRUE(host.local_key({false, 'b'}, net::promise_period_ms * 1000 + 300));
  EXPECT_GT(host.take_outgoing(net::promise_period_ms * 1000 + 300, 7).keys[0].at_ms, b.upto_ms);
  // Paused (no promise grows): only the keep-alive.
  lockstep idle(seat::guest, 5);
  idle.take_outgoing(0, 0);
  EXPECT_FALSE(idle.send_due(0, net::keep_alive_ms - 1));
  EXPECT_TRUE(idle.send_due(0, net::keep_alive_ms));
}

TEST(Lockstep, HashesOfOnePointAreCompared) {
  lockstep a(seat::host, 5), b(seat::guest, 5);
  std::string why;
  const net::hash p{5000, 1, 2, 1000, 0xABCDu};
  ASSERT_TRUE(a.local_hash(p, why));
  ASSERT_TRUE(a.remote_hash(p, why)) << why;
  ASSERT_TRUE(a.remote_hash(p, why)) << why;  // the same point again (a round's end on tick 1000)
  net::hash q = p;
  q.tick = 2000;
  q.at_ms = 10000;
  ASSERT_TRUE(b.remote_hash(q, why));
  q.value = 0xABCEu;
  EXPECT_FALSE(b.local_hash(q, why));
  EXPECT_NE(why.find("tick 2000"), std::string::npos) << why;
  // One side reached a point the other passed without reaching it.
  lockstep c(seat::host, 5);
  ASSERT_TRUE(c.remote_hash({3000, 1, 1, 150, 1}, why));
  EXPECT_FALSE(c.local_hash({4000, 1, 1, 151, 1}, why));
}

}  // namespace
