// SPDX-License-Identifier: GPL-2.0-or-later
// The messages of network play (docs/network-protocol.md) as plain records, their
// encoders, and the one checked decoder that both the server and the game read every
// message with. Pure code: no I/O, no allocation; each message read is taken as
// hostile. The rules across messages (sequence numbers, promises) are in
// net/stream_checker.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace net {

constexpr std::uint8_t protocol_version = 1;
// No message of ours comes near this; anything longer is refused before it is read.
constexpr std::size_t max_message_bytes = 1024;
// The longest message we encode (a REFUSED with 255 letters of text).
constexpr std::size_t max_encoded_bytes = 3 + 255;

constexpr std::size_t max_name_bytes = 16;
// A room's code: six letters when the server picks it; a name a host picks is as long.
constexpr std::size_t min_code_bytes = 6;
constexpr std::size_t assigned_code_bytes = 6;
constexpr std::size_t max_code_bytes = max_name_bytes;

constexpr std::uint16_t getch_slice_ms = 10;
constexpr std::uint16_t min_input_delay_ms = 2;
constexpr std::uint16_t max_input_delay_ms = 250;
constexpr std::size_t max_keys_per_input = 32;

enum class type : std::uint8_t {
  hello = 0x01,
  welcome = 0x02,
  refused = 0x03,
  peer = 0x04,
  start = 0x10,
  input = 0x11,
  hash = 0x12,
  pause = 0x13,
  ping = 0x14,
  pong = 0x15,
  bye = 0x16,
};

enum class intent : std::uint8_t { host = 1, join = 2, resume = 3 };
enum class seat : std::uint8_t { host = 0, guest = 1, watcher = 2 };
enum class refusal : std::uint8_t {
  protocol = 1,
  rules = 2,
  unknown_room = 3,
  name_taken = 4,
  malformed = 5,
  server_full = 6,
  bad_token = 7,
};
enum class peer_state : std::uint8_t { joined = 1, left = 2, back = 3, gone = 4 };
enum class bye_reason : std::uint8_t { player = 1, signal = 2, display_lost = 3, desync = 4 };

// A room's name or code: A-Z a-z 0-9 and '-', at most 16 of them.
struct room_name {
  std::array<char, max_name_bytes> chars{};
  std::uint8_t size = 0;
  std::string_view view() const { return {chars.data(), size}; }
};

struct hello {
  std::uint8_t protocol = protocol_version;
  std::uint16_t rules_version = 0;
  net::intent intent = intent::host;
  room_name name;              // empty with intent host: the server picks the code
  std::uint64_t token = 0;     // intent resume only
  std::uint32_t resume_seq = 0;  // intent resume: the last seq received from the room
};

struct welcome {
  net::seat seat = seat::host;
  room_name code;
  std::uint64_t token = 0;
  std::uint32_t acked_seq = 0;  // intent resume: the last seq of the client's own the server holds
};

struct refused {
  refusal reason = refusal::malformed;
  std::array<char, 255> text{};
  std::uint8_t text_size = 0;
  std::string_view view() const { return {text.data(), text_size}; }
};

struct peer {
  net::seat seat = seat::guest;
  peer_state state = peer_state::joined;
};

struct start {
  std::uint32_t base_clock = 0;
  std::uint16_t input_delay_ms = min_input_delay_ms;
  std::uint16_t getch_slice_ms = net::getch_slice_ms;
};

struct key {
  std::uint32_t at_ms = 0;
  std::uint8_t value = 0;
  bool extended = false;
};

struct input {
  std::uint32_t upto_ms = 0;
  std::uint8_t count = 0;
  std::array<key, max_keys_per_input> keys{};
};

struct hash {
  std::uint32_t at_ms = 0;
  std::uint32_t match = 0;
  std::uint16_t round = 0;
  std::uint32_t tick = 0;
  std::uint64_t value = 0;
};

struct pause {
  bool on = false;
};

struct ping {
  std::uint32_t id = 0;
  std::uint64_t sent_us = 0;
};

struct bye {
  bye_reason reason = bye_reason::player;
};

// One message of any type: `kind` tells which member holds it. The relayed ones (START
// to BYE but PING and PONG) and PING and PONG carry the sender's seat; the relayed ones
// the sender's seq.
struct message {
  type kind = type::hello;
  net::seat seat = seat::host;
  std::uint32_t seq = 0;
  net::hello hello;
  net::welcome welcome;
  net::refused refused;
  net::peer peer;
  net::start start;
  net::input input;
  net::hash hash;
  net::pause pause;
  net::ping ping;  // PING and PONG alike
  net::bye bye;
};

// Relayed to the other player, the watchers and the room's log, in seq order.
bool is_relayed(type t);

// One encoded message.
struct message_bytes {
  std::array<std::uint8_t, max_encoded_bytes> bytes{};
  std::size_t size = 0;
  std::span<const std::uint8_t> span() const { return {bytes.data(), size}; }
};

// The message as it goes on the wire. The record must be one decode accepts (tests
// hold the encoders to that); text longer than the field is cut.
message_bytes encode(const message& m);

// Builders of the records, for the callers' brevity.
message make_hello(const hello& h);
message make_welcome(const welcome& w);
message make_refused(refusal reason, std::string_view text);
message make_peer(seat s, peer_state state);
message make_start(std::uint32_t seq, const start& s);
message make_input(seat s, std::uint32_t seq, const input& in);
message make_hash(seat s, std::uint32_t seq, const hash& h);
message make_pause(seat s, std::uint32_t seq, bool on);
message make_ping(seat s, std::uint32_t id, std::uint64_t sent_us);
message make_pong(seat s, std::uint32_t id, std::uint64_t sent_us);
message make_bye(seat s, std::uint32_t seq, bye_reason reason);

// What decode found.
enum class verdict : std::uint8_t {
  ok,
  malformed,
  // A HELLO of another protocol version: its layout may differ, so only its first two
  // bytes are read; the server answers REFUSED with reason protocol_version.
  other_protocol,
};

struct decoded {
  verdict result = verdict::malformed;
  const char* error = "";  // a static phrase saying what is wrong, for one line or a close reason
};

// Reads one whole message. Checks its length (exactly its type's), its type, every
// field's range, the letters of names and texts, and the order of the keys within an
// INPUT. What depends on earlier messages is net::stream_checker's.
decoded decode(std::span<const std::uint8_t> bytes, message& out);

// For one line: "HELLO", "INPUT", ...; "unknown" otherwise.
const char* name_of(type t);
// For one line: "the protocol version differs", ...
const char* describe(refusal r);

// Letters allowed in a room's name.
bool is_name_char(char c);
// Room names are compared without regard to case: "abcdef" finds "ABCDEF".
bool same_name(std::string_view a, std::string_view b);
room_name make_name(std::string_view text);  // cut to 16; the caller checks the letters

}  // namespace net
