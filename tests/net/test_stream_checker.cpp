// SPDX-License-Identifier: GPL-2.0-or-later
// The rules of a sender's stream across messages, as a table of short streams: each
// either passes whole, or is refused at the message the table names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/stream_checker.h"

namespace {

using net::seat;

// Each key is a plain 'a', since the rows are about times only. The count grows as the keys go in
// and nothing here checks it against the size of in.keys, so keep the lists short.
net::message input(seat s, std::uint32_t seq, std::uint32_t upto, std::vector<std::uint32_t> keys = {}) {
  net::input in;
  in.upto_ms = upto;
  for (std::uint32_t at : keys) in.keys[in.count++] = {at, 'a', false};
  return net::make_input(s, seq, in);
}
net::message start(std::uint32_t seq) { return net::make_start(seq, {0, 20, net::getch_slice_ms}); }
// Only the first field varies: it is the one the row "a HASH goes back" takes from 2000 to 1000.
net::message hash(seat s, std::uint32_t seq, std::uint32_t at) {
  return net::make_hash(s, seq, {at, 0, 0, 0, 0});
}

struct stream_case {
  const char* what;
  seat sender;
  // Handed to each check of the row. A guest or watcher depends on it, as its own stream holds no
  // START; a host's rows leave it false, because the START in the stream itself opens the match.
  bool room_started;
  std::vector<net::message> stream;
  int refused_at;  // index of the first message refused, -1: all pass
  const char* reason;
};

TEST(net_stream_checker, streams_pass_or_are_refused_where_they_break_a_rule) {
  // PING and PONG take no place in the numbering: the host pings with 1 and its START is still seq
  // 1. A promise may be repeated, as 30 is in the host's match, but not lowered. A promise covers
  // its own millisecond: after 30, a key at 30 is refused and one at 31 passes.
  const stream_case cases[] = {
      {"a host's match", seat::host, false,
       {net::make_ping(seat::host, 1, 0), start(1), input(seat::host, 2, 19), input(seat::host, 3, 30, {20, 25}),
        input(seat::host, 4, 30), hash(seat::host, 5, 1000), net::make_pause(seat::host, 6, true),
        net::make_bye(seat::host, 7, net::bye_reason::player)},
       -1, ""},
      {"a guest's match", seat::guest, true,
       {net::make_pong(seat::guest, 1, 0), input(seat::guest, 1, 19, {5}), input(seat::guest, 2, 40, {20})}, -1, ""},
      {"the host's first is not START", seat::host, false, {input(seat::host, 1, 10)}, 0, "START"},
      {"a second START", seat::host, false, {start(1), start(2)}, 1, "second START"},
      {"START from the guest's stream", seat::guest, true, {start(1)}, 0, "seat"},
      {"a guest before START", seat::guest, false, {input(seat::guest, 1, 10)}, 0, "before START"},
      {"seq not from 1", seat::host, false, {start(2)}, 0, "seq"},
      {"seq skips one", seat::host, false, {start(1), input(seat::host, 3, 10)}, 1, "seq"},
      {"seq repeats", seat::host, false, {start(1), input(seat::host, 1, 10)}, 1, "seq"},
      {"another's seat", seat::guest, true, {input(seat::host, 1, 10)}, 0, "seat"},
      {"a promise goes back", seat::host, false, {start(1), input(seat::host, 2, 30), input(seat::host, 3, 29)}, 2,
       "promise earlier"},
      {"a key at a promise given", seat::host, false,
       {start(1), input(seat::host, 2, 30), input(seat::host, 3, 40, {30})}, 2, "already given"},
      {"a key just after the promise", seat::host, false,
       {start(1), input(seat::host, 2, 30), input(seat::host, 3, 40, {31})}, -1, ""},
      {"a HASH goes back", seat::host, false, {start(1), hash(seat::host, 2, 2000), hash(seat::host, 3, 1000)}, 2,
       "HASH earlier"},
      {"after BYE", seat::host, false,
       {start(1), net::make_bye(seat::host, 2, net::bye_reason::player), net::make_ping(seat::host, 1, 0)}, 2,
       "after BYE"},
      {"a watcher pings", seat::watcher, true, {net::make_ping(seat::watcher, 1, 0)}, -1, ""},
      {"a watcher relays", seat::watcher, true, {input(seat::guest, 1, 10)}, 0, "seat"},
      {"a HELLO in a room", seat::guest, true, {net::make_hello({})}, 0, "does not send"},
  };
  for (const stream_case& c : cases) {
    // One checker serves the whole row, since the rules compare a message with those before it.
    net::stream_checker checker = net::make_stream_checker(c.sender);
    int refused = -1;
    std::string reason;
    for (std::size_t i = 0; i < c.stream.size(); ++i) {
      // Copied before each check, because net::check changes the checker when a message passes.
      const net::stream_checker before = checker;
      const net::decoded d = net::check(checker, c.stream[i], c.room_started);
      if (d.result != net::verdict::ok) {
        refused = static_cast<int>(i);
        reason = d.error;
        // A refused message leaves the checker as it was.
        EXPECT_EQ(checker.last_seq, before.last_seq) << c.what;
        EXPECT_EQ(checker.upto_ms, before.upto_ms) << c.what;
        // The row names the first refusal only, so the rest of the stream is not tried.
        break;
      }
    }
    EXPECT_EQ(refused, c.refused_at) << c.what << ": " << reason;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
  }
}

TEST(net_stream_checker, the_checker_keeps_the_last_seq_and_promise_for_a_resume) {
  net::stream_checker c = net::make_stream_checker(seat::host);
  ASSERT_EQ(net::check(c, start(1), false).result, net::verdict::ok);
  // The key at 40 is behind the promise of 55, and it is the promise that the checker keeps. Both
  // calls pass false for the room, so started can only come from the host's own START.
  ASSERT_EQ(net::check(c, input(seat::host, 2, 55, {40}), false).result, net::verdict::ok);
  EXPECT_EQ(c.last_seq, 2u);
  EXPECT_EQ(c.upto_ms, 55u);
  EXPECT_TRUE(c.started);
}

}  // namespace
