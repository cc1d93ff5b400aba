// SPDX-License-Identifier: GPL-2.0-or-later
// The server's rooms without sockets: the lobby over a sink that keeps what it was
// asked, and the room's log with its cap.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "net/messages.h"
#include "server/lobby.h"
#include "server/room_log.h"

namespace {

using bytes = std::vector<std::uint8_t>;

// Stands in for the sockets. Each sent message is decoded on arrival and kept under its receiver's
// id, so the tests can read its fields; one that does not decode fails the test but is still
// stored. Of several closes for one client only the last code stays.
struct recording_sink final : server::sink {
  std::map<server::client_id, std::vector<net::message>> got;
  std::map<server::client_id, std::uint16_t> closed;
  std::map<server::client_id, std::shared_ptr<const server::room_log>> following;
  void send(server::client_id to, std::span<const std::uint8_t> b) override {
    net::message m;
    EXPECT_EQ(net::decode(b, m).result, net::verdict::ok);
    got[to].push_back(m);
  }
  void close(server::client_id c, std::uint16_t code, std::string_view) override { closed[c] = code; }
  void follow(server::client_id w, std::shared_ptr<const server::room_log> log) override { following[w] = log; }
  void log_grew(server::client_id) override {}
  // The client must have been sent something already: back() on an empty vector is undefined
  // behaviour.
  net::message last(server::client_id c) { return got[c].back(); }
};

// Counting "random" bits: each byte picks the next letter.
std::uint64_t counter = 0;
// The first call gives 0x01 in all eight bytes, the second 0x02. The counter runs on from test to
// test, so the values a test sees depend on the tests run before it.
std::uint64_t next_bits() { return ++counter * 0x0101010101010101ull; }

// Takes a message through encoding and decoding before the lobby sees it. A hello goes in together
// with its decoding result, whatever that is; any other kind must decode well first. A failed
// ASSERT here leaves only this function, and the calling test goes on.
void say(server::lobby& l, server::client_id c, const net::message& m, recording_sink& out, double now = 0) {
  const net::message_bytes b = net::encode(m);
  net::message back;
  const net::decoded d = net::decode(b.span(), back);
  if (back.kind == net::type::hello) {
    l.hello(c, d, back, out, now);
  } else {
    ASSERT_EQ(d.result, net::verdict::ok);
    l.receive(c, back, b.span(), out, now);
  }
}

// Without a name a host is given a code by the lobby. The token and the sequence number matter
// when resuming: whose seat it is, and the last message already received.
net::message hello(net::intent i, std::string_view name = "", std::uint64_t token = 0, std::uint32_t seq = 0) {
  net::hello h;
  h.rules_version = 1;
  h.intent = i;
  h.name = net::make_name(name);
  h.token = token;
  h.resume_seq = seq;
  return net::make_hello(h);
}

// The six characters of a made code include the prefix. The name "q-room" passes for prefix "Q",
// so case does not count, and the refused host leaves no room behind: two rooms, not three.
TEST(server_lobby, codes_carry_the_prefix_and_names_must_too) {
  server::lobby_limits limits;
  limits.code_prefix = "Q";
  server::lobby l(limits, next_bits);
  recording_sink out;
  say(l, 1, hello(net::intent::host), out);
  const std::string code(out.last(1).welcome.code.view());
  EXPECT_EQ(code.size(), 6u);
  EXPECT_EQ(code[0], 'Q');
  say(l, 2, hello(net::intent::host, "other-room"), out);
  EXPECT_EQ(out.last(2).kind, net::type::refused);
  say(l, 3, hello(net::intent::host, "q-room"), out);
  EXPECT_EQ(out.last(3).kind, net::type::welcome);
  EXPECT_EQ(l.rooms(), 2u);
}

TEST(server_lobby, a_returning_player_gets_what_it_missed_and_its_acked_seq) {
  server::lobby l({}, next_bits);
  recording_sink out;
  say(l, 1, hello(net::intent::host, "resume-room"), out);
  say(l, 2, hello(net::intent::join, "RESUME-ROOM"), out);
  const std::uint64_t guest_token = out.last(2).welcome.token;
  ASSERT_NE(guest_token, 0u);
  // Each seat numbers its own messages from 1. The start takes the host's 1, so its input below is
  // 2, while the guest's first input is 1 again.
  say(l, 1, net::make_start(1, {0, 20, net::getch_slice_ms}), out);
  net::input in;
  in.upto_ms = 19;
  say(l, 2, net::make_input(net::seat::guest, 1, in), out);
  l.gone(2, out, 1.0);
  EXPECT_EQ(out.last(1).kind, net::type::peer);
  EXPECT_EQ(out.last(1).peer.state, net::peer_state::left);
  in.upto_ms = 29;
  say(l, 1, net::make_input(net::seat::host, 2, in), out);
  // The player returns under a new client id, 3, and the token ties it to the guest's seat. It has
  // the host's messages up to 1, so after the welcome comes number 2, the one sent while it was
  // away.
  say(l, 3, hello(net::intent::resume, "resume-room", guest_token, 1), out, 5.0);
  ASSERT_GE(out.got[3].size(), 2u);
  EXPECT_EQ(out.got[3][0].welcome.acked_seq, 1u);
  EXPECT_EQ(out.got[3][1].kind, net::type::input);
  EXPECT_EQ(out.got[3][1].seq, 2u);
  EXPECT_EQ(out.last(1).peer.state, net::peer_state::back);
  // Away past the window: given up, and with no player left the room ends.
  l.gone(3, out, 6.0);
  // Left at 6.0, the guest has been away 9.9 seconds here and its seat is still held; at 16.1 it
  // is 10.1 seconds and the seat is given up.
  l.expire(out, 15.9);
  EXPECT_EQ(out.last(1).peer.state, net::peer_state::left);
  l.expire(out, 16.1);
  EXPECT_EQ(out.last(1).peer.state, net::peer_state::gone);
  l.gone(1, out, 17.0);
  l.expire(out, 28.0);
  EXPECT_EQ(l.rooms(), 0u);
}

TEST(server_lobby, a_third_joiner_watches_and_a_bad_message_ends_only_its_sender) {
  server::lobby l({}, next_bits);
  recording_sink out;
  say(l, 1, hello(net::intent::host, "watch-room"), out);
  say(l, 2, hello(net::intent::join, "watch-room"), out);
  say(l, 3, hello(net::intent::join, "watch-room"), out);
  EXPECT_EQ(out.last(3).welcome.seat, net::seat::watcher);
  // Checked before the log is used, because operator[] on a missing key would put in a null
  // pointer and the next look through it would crash.
  ASSERT_TRUE(out.following.count(3));
  say(l, 1, net::make_start(1, {0, 20, net::getch_slice_ms}), out);
  EXPECT_EQ(out.following[3]->end(), 1u);
  net::input in;
  in.upto_ms = 5;
  say(l, 2, net::make_input(net::seat::guest, 2, in), out);  // seq 2 first: not the next
  EXPECT_EQ(out.closed[2], server::close_policy);
  EXPECT_FALSE(out.closed.count(1));
  EXPECT_FALSE(out.closed.count(3));
}

TEST(server_lobby, past_its_log_cap_a_match_takes_no_new_watchers_and_plays_on) {
  server::lobby_limits limits;
  // Room for two chunks only, so the inputs below push the start of the match out of the log.
  limits.room_log_bytes = 2 * server::room_log::chunk_bytes;
  server::lobby l(limits, next_bits);
  recording_sink out;
  say(l, 1, hello(net::intent::host, "long-match"), out);
  say(l, 2, hello(net::intent::join, "long-match"), out);
  say(l, 1, net::make_start(1, {0, 20, net::getch_slice_ms}), out);
  net::input in;
  // The start message was number 1, so the first input goes out as 2 and the last as 6001.
  std::uint32_t seq = 1;
  // Some 4 chunks of INPUTs of 11 bytes.
  for (int i = 0; i < 6000; ++i) {
    in.upto_ms += 5;
    say(l, 1, net::make_input(net::seat::host, ++seq, in), out);
  }
  EXPECT_EQ(out.last(2).seq, seq);  // the guest got every one
  EXPECT_FALSE(out.closed.count(1));
  // One chunk more than the cap is allowed.
  EXPECT_LE(l.log_bytes(), 3 * server::room_log::chunk_bytes);
  say(l, 3, hello(net::intent::join, "long-match"), out);
  EXPECT_EQ(out.last(3).kind, net::type::refused);
  EXPECT_EQ(out.last(3).refused.reason, net::refusal::server_full);
  EXPECT_NE(out.last(3).refused.view().find("too long to watch"), std::string_view::npos);
}

TEST(server_lobby, all_logs_together_keep_to_their_budget_the_longest_giving_way) {
  server::lobby_limits limits;
  limits.all_logs_bytes = 6 * server::room_log::chunk_bytes;
  server::lobby l(limits, next_bits);
  recording_sink out;
  // One counter for each host, both at 1 because each start message has used that number.
  std::uint32_t seq[2] = {1, 1};
  for (server::client_id host : {1, 3}) {
    const std::string name = "budget-" + std::to_string(host);
    say(l, host, hello(net::intent::host, name), out);
    say(l, host + 1, hello(net::intent::join, name), out);
    say(l, host, net::make_start(1, {0, 20, net::getch_slice_ms}), out);
  }
  net::input in;
  // The first room's match runs long, the second's a little.
  for (int i = 0; i < 12000; ++i) {
    in.upto_ms += 5;
    say(l, 1, net::make_input(net::seat::host, ++seq[0], in), out);
    // The second room gets one input for every ten of the first, 1200 against 12000, so the first
    // log is by far the longer when the shared budget runs out.
    if (i % 10 == 0) say(l, 3, net::make_input(net::seat::host, ++seq[1], in), out);
  }
  EXPECT_LE(l.log_bytes(), limits.all_logs_bytes + server::room_log::chunk_bytes);
  // The short match can still be watched from its start; the long one not.
  say(l, 5, hello(net::intent::join, "budget-3"), out);
  EXPECT_EQ(out.last(5).kind, net::type::welcome);
  say(l, 6, hello(net::intent::join, "budget-1"), out);
  EXPECT_EQ(out.last(6).kind, net::type::refused);
}

// 1000 messages of 200 bytes are far more than the log may keep. Dropping the oldest moves first()
// up but renumbers nothing: end() still counts every message appended.
TEST(server_room_log, keeps_messages_across_chunks_and_drops_the_oldest_past_its_cap) {
  server::room_log log(4 * server::room_log::chunk_bytes);
  bytes m(200);
  for (std::uint32_t i = 0; i < 1000; ++i) {
    // The message carries its own index, low byte first, so the loop below can tell that at(i)
    // finds the right one: 999 is stored as 231 and 3, and 231 + 3 * 256 is 999 again.
    m[0] = static_cast<std::uint8_t>(i);
    m[1] = static_cast<std::uint8_t>(i >> 8);
    log.append(m);
  }
  EXPECT_EQ(log.end(), 1000u);
  EXPECT_FALSE(log.from_start());
  EXPECT_GT(log.first(), 0u);
  EXPECT_LE(log.bytes(), 5 * server::room_log::chunk_bytes);
  for (std::uint64_t i = log.first(); i < log.end(); ++i) {
    const auto e = log.at(i);
    ASSERT_EQ(e.bytes.size(), 200u);
    EXPECT_EQ(e.bytes[0] | e.bytes[1] << 8, static_cast<int>(i));
  }
}

}  // namespace
