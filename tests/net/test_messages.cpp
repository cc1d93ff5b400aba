// SPDX-License-Identifier: GPL-2.0-or-later
// The messages of network play: each type round-trips through its encoder and the
// checked decoder; cut, lengthened or bent bytes are refused with a reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/messages.h"

namespace {

using bytes = std::vector<std::uint8_t>;

// Only the first b.size bytes of the encoder's buffer are the message, so the copy stops there.
// Other tests need that exact length: they compare whole vectors, cut at each length below it and
// add one byte.
bytes encoded(const net::message& m) {
  const net::message_bytes b = net::encode(m);
  return {b.bytes.begin(), b.bytes.begin() + static_cast<std::ptrdiff_t>(b.size)};
}

// Both keys come at 30, so equal times count as in order, and the promise is 40. The bent cases
// lean on these numbers: 41 puts the first key after the promise, 29 puts the second before the
// first.
net::input two_keys() {
  net::input in;
  in.upto_ms = 40;
  in.count = 2;
  in.keys[0] = {30, 'q', false};
  in.keys[1] = {30, 72, true};
  return in;
}

// One of every type, with fields away from their defaults.
std::vector<net::message> one_of_each() {
  net::hello join;
  join.rules_version = 7;
  join.intent = net::intent::join;
  join.name = net::make_name("Room-42");
  net::hello resume = join;
  resume.intent = net::intent::resume;
  resume.token = 0x0123456789ABCDEFull;
  resume.resume_seq = 99;
  net::hello host;
  host.rules_version = 1;
  net::welcome w;
  w.seat = net::seat::guest;
  w.code = net::make_name("QWERTZ");
  w.token = ~0ull;
  w.acked_seq = 5;
  // Other tests pick from this list by index: 2 is the resuming HELLO, 4 the REFUSED with a text,
  // 7 START, 8 the guest's INPUT, 14 BYE. Put a new message at the end, or renumber the bent cases
  // and the fields test.
  return {
      net::make_hello(host),
      net::make_hello(join),
      net::make_hello(resume),
      net::make_welcome(w),
      net::make_refused(net::refusal::name_taken, "room QWERTZ is open already"),
      net::make_refused(net::refusal::server_full, ""),
      net::make_peer(net::seat::host, net::peer_state::gone),
      net::make_start(1, {0xFEEDFACEu, 250, net::getch_slice_ms}),
      net::make_input(net::seat::guest, 2, two_keys()),
      net::make_input(net::seat::host, 3, net::input{}),
      net::make_hash(net::seat::host, 4, {1000, 2, 3, 1000, 0xDEADBEEFCAFEF00Dull}),
      net::make_pause(net::seat::guest, 5, true),
      net::make_ping(net::seat::watcher, 6, 123456789012ull),
      net::make_pong(net::seat::guest, 6, 123456789012ull),
      net::make_bye(net::seat::host, 7, net::bye_reason::desync),
  };
}

TEST(net_messages, each_type_round_trips_and_reads_back_the_same_fields) {
  for (const net::message& m : one_of_each()) {
    const bytes b = encoded(m);
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(b[0], static_cast<std::uint8_t>(m.kind));
    net::message back;
    const net::decoded d = net::decode(b, back);
    ASSERT_EQ(d.result, net::verdict::ok) << net::name_of(m.kind) << ": " << d.error;
    EXPECT_EQ(back.kind, m.kind);
    // The decoded message is compared by encoding it again, so a field the encoder left out would
    // not show here; the next test looks at chosen fields themselves.
    EXPECT_EQ(encoded(back), b) << net::name_of(m.kind);
  }
}

TEST(net_messages, fields_read_back_as_written) {
  const auto all = one_of_each();
  net::message m;
  // One m takes three messages of different types in turn. ASSERT ends the test when a decode
  // fails, so no field is checked against a message that was not read.
  ASSERT_EQ(net::decode(encoded(all[2]), m).result, net::verdict::ok);
  EXPECT_EQ(m.hello.intent, net::intent::resume);
  EXPECT_EQ(m.hello.name.view(), "Room-42");
  EXPECT_EQ(m.hello.token, 0x0123456789ABCDEFull);
  EXPECT_EQ(m.hello.resume_seq, 99u);
  ASSERT_EQ(net::decode(encoded(all[8]), m).result, net::verdict::ok);
  EXPECT_EQ(m.seat, net::seat::guest);
  EXPECT_EQ(m.seq, 2u);
  EXPECT_EQ(m.input.upto_ms, 40u);
  ASSERT_EQ(m.input.count, 2);
  EXPECT_EQ(m.input.keys[1].value, 72);
  EXPECT_TRUE(m.input.keys[1].extended);
  ASSERT_EQ(net::decode(encoded(all[4]), m).result, net::verdict::ok);
  EXPECT_EQ(m.refused.view(), "room QWERTZ is open already");
}

TEST(net_messages, the_layout_is_little_endian_as_documented) {
  // The bytes of the first two numbers all differ, so a swapped pair shows. They run: type 0x10,
  // seat 0, seq 0x01020304 as 4 3 2 1, the next number as 0D 0C 0B 0A, then 20 and 10 in two bytes
  // each.
  const bytes start = encoded(net::make_start(0x01020304u, {0x0A0B0C0Du, 20, 10}));
  EXPECT_EQ(start, (bytes{0x10, 0, 4, 3, 2, 1, 0x0D, 0x0C, 0x0B, 0x0A, 20, 0, 10, 0}));
  // One byte of type, one of seat, four of seq and eight of the ping's number make 14.
  const bytes ping = encoded(net::make_ping(net::seat::guest, 1, 2));
  EXPECT_EQ(ping.size(), 14u);
}

TEST(net_messages, every_cut_or_lengthened_message_is_refused) {
  for (const net::message& m : one_of_each()) {
    const bytes b = encoded(m);
    for (std::size_t n = 0; n < b.size(); ++n) {
      net::message out;
      const bytes cut(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
      const net::decoded d = net::decode(cut, out);
      EXPECT_EQ(d.result, net::verdict::malformed) << net::name_of(m.kind) << " cut to " << n;
      EXPECT_STRNE(d.error, "");
    }
    // One zero byte too many must be refused as well: the decoder has to account for the full
    // length, not just find enough bytes.
    bytes longer = b;
    longer.push_back(0);
    net::message out;
    EXPECT_EQ(net::decode(longer, out).result, net::verdict::malformed) << net::name_of(m.kind) << " + 1";
  }
}

// A valid message with one byte changed, and the phrase its refusal names.
struct bent_case {
  const char* what;
  std::size_t message;  // index into one_of_each
  // Counted in the encoded bytes, with the type at 0. Where a message has a seq, the seat is at 1,
  // the seq at 2 to 5 and the body starts at 6.
  std::size_t offset;
  std::uint8_t value;
  const char* reason;
};

TEST(net_messages, a_field_out_of_range_is_refused_with_its_reason) {
  // One byte must be enough to break the rule, so rows depend on the values in one_of_each.
  // START's input delay is 250, low byte at offset 10, so 251 there is just out of range; its seq
  // is 1, so a 0 at offset 2 clears it whole. A bent length, such as 17 for the seven characters
  // of Room-42, no longer fits the message either, yet the reason must name the limit.
  const bent_case cases[] = {
      {"unknown type", 0, 0, 0x17, "unknown type"},
      {"type 0", 0, 0, 0x00, "unknown type"},
      {"intent 0", 1, 4, 0, "intent"},
      {"intent 4", 1, 4, 4, "intent"},
      {"a space in the name", 1, 6, ' ', "letter"},
      {"a name of 17", 1, 5, 17, "longer than 16"},
      {"rules version 0", 1, 2, 0, "rules version 0"},
      {"seat 3 in WELCOME", 3, 1, 3, "seat"},
      {"a code of 5", 3, 2, 5, "6 to 16"},
      {"reason 8", 4, 1, 8, "reason"},
      {"reason 0", 4, 1, 0, "reason"},
      {"a control letter in the text", 4, 3, '\n', "printable"},
      {"PEER of a watcher", 6, 1, 2, "seat"},
      {"PEER state 5", 6, 2, 5, "state"},
      {"START from the guest", 7, 1, 1, "host"},
      {"seq 0", 7, 2, 0, "seq 0"},
      {"input delay 1", 7, 10, 1, "input delay"},
      {"input delay 251", 7, 10, 251, "input delay"},
      {"getch slice 11", 7, 12, 11, "getch slice"},
      {"a relayed message of seat 2", 8, 1, 2, "seat"},
      {"33 keys", 8, 10, 33, "more than 32"},
      {"extended 2", 8, 16, 2, "extended"},
      {"a key after its promise", 8, 11, 41, "promise"},
      {"keys out of order", 8, 17, 29, "order"},
      {"PAUSE 2", 11, 6, 2, "PAUSE"},
      {"PONG of seat 3", 13, 1, 3, "seat"},
      {"PING of seat 3", 12, 1, 3, "seat"},
      {"BYE reason 5", 14, 6, 5, "reason"},
  };
  const auto all = one_of_each();
  for (const bent_case& c : cases) {
    bytes b = encoded(all[c.message]);
    ASSERT_LT(c.offset, b.size()) << c.what;
    b[c.offset] = c.value;
    net::message out;
    const net::decoded d = net::decode(b, out);
    EXPECT_EQ(d.result, net::verdict::malformed) << c.what;
    // The phrase shows that the refusal came from the rule meant, not from another check the
    // changed byte also trips.
    EXPECT_NE(std::string(d.error).find(c.reason), std::string::npos) << c.what << ": " << d.error;
  }
}

TEST(net_messages, hello_rules_of_intent_token_and_name) {
  struct hello_case {
    const char* what;
    net::intent intent;
    const char* name;
    std::uint64_t token;
    std::uint32_t resume_seq;
    bool ok;
  };
  const hello_case cases[] = {
      {"host, the server names it", net::intent::host, "", 0, 0, true},
      {"host names it", net::intent::host, "abcdef", 0, 0, true},
      {"join without a name", net::intent::join, "", 0, 0, false},
      {"join with a token", net::intent::join, "abcdef", 5, 0, false},
      {"host with a resume_seq", net::intent::host, "", 0, 3, false},
      {"resume without a token", net::intent::resume, "abcdef", 0, 3, false},
      {"resume", net::intent::resume, "abcdef", 5, 0, true},
  };
  for (const hello_case& c : cases) {
    net::hello h;
    h.rules_version = 1;
    h.intent = c.intent;
    h.name = net::make_name(c.name);
    h.token = c.token;
    h.resume_seq = c.resume_seq;
    net::message out;
    // The verdict is the decoder's, after the HELLO has been built and encoded as the row says. A
    // resume may carry a resume_seq of 0, but not a token of 0.
    EXPECT_EQ(net::decode(encoded(net::make_hello(h)), out).result == net::verdict::ok, c.ok) << c.what;
  }
}

TEST(net_messages, a_hello_of_another_protocol_is_told_apart_from_a_malformed_one) {
  net::message out;
  // Its layout may be any: only the type and the version are read.
  EXPECT_EQ(net::decode(bytes{0x01, 2}, out).result, net::verdict::other_protocol);
  // Version 0 is another protocol as well. A HELLO of this protocol cut to two bytes is malformed
  // in the test of cut messages, so the version has to be judged before the length.
  EXPECT_EQ(net::decode(bytes{0x01, 0, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, out).result,
            net::verdict::other_protocol);
  EXPECT_EQ(net::decode(bytes{0x01}, out).result, net::verdict::malformed);
}

TEST(net_messages, nothing_longer_than_1024_bytes_is_read) {
  bytes big(net::max_message_bytes + 1, 0x11);
  net::message out;
  const net::decoded d = net::decode(big, out);
  EXPECT_EQ(d.result, net::verdict::malformed);
  EXPECT_NE(std::string(d.error).find("1024"), std::string::npos);
}

TEST(net_messages, room_names_match_without_regard_to_case) {
  EXPECT_TRUE(net::same_name("abcDEF", "ABCdef"));
  EXPECT_FALSE(net::same_name("abcdef", "abcdeg"));
  EXPECT_FALSE(net::same_name("abcdef", "abcdefg"));
  EXPECT_TRUE(net::is_name_char('-'));
  EXPECT_FALSE(net::is_name_char('_'));
}

}  // namespace
