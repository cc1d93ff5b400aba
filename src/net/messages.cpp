// SPDX-License-Identifier: GPL-2.0-or-later
#include "net/messages.h"

#include <algorithm>

namespace net {
namespace {

// The fixed part of each message, before its names, texts or keys.
constexpr std::size_t hello_fixed = 1 + 1 + 2 + 1 + 1 + 8 + 4;
// Type, seat, code length, token and acked_seq: 15 bytes, so a WELCOME with a six-letter code is
// 21 bytes long.
constexpr std::size_t welcome_fixed = 1 + 1 + 1 + 8 + 4;
constexpr std::size_t refused_fixed = 1 + 1 + 1;
constexpr std::size_t peer_bytes = 1 + 1 + 1;
constexpr std::size_t relayed_head = 1 + 1 + 4;  // type, seat, seq
constexpr std::size_t start_bytes = relayed_head + 4 + 2 + 2;
// The relayed head, upto_ms and the key count make 11 bytes, and a key adds 6: an INPUT with two
// keys is 23 bytes long.
constexpr std::size_t input_fixed = relayed_head + 4 + 1;
constexpr std::size_t key_bytes = 4 + 1 + 1;
constexpr std::size_t hash_bytes = relayed_head + 4 + 4 + 2 + 4 + 8;
constexpr std::size_t pause_bytes = relayed_head + 1;
// PING and PONG carry a seat but no seq, so their length is summed here on its own and not from
// relayed_head.
constexpr std::size_t ping_bytes = 1 + 1 + 4 + 8;
constexpr std::size_t bye_bytes = relayed_head + 1;
// A full INPUT takes 11 + 32 * 6 = 203 bytes of the 258 there are. Without this check a larger
// max_keys_per_input could make the writer drop the last keys in silence.
static_assert(input_fixed + max_keys_per_input * key_bytes <= max_encoded_bytes);

// The highest value decode takes for each of these enums. Their values run from 1 without gaps, so
// a range check is enough; a value added at an enum's end must be named here too, or decode
// refuses it.
constexpr std::uint8_t last_refusal = static_cast<std::uint8_t>(refusal::bad_token);
constexpr std::uint8_t last_peer_state = static_cast<std::uint8_t>(peer_state::gone);
constexpr std::uint8_t last_bye_reason = static_cast<std::uint8_t>(bye_reason::desync);

// Appends fields to a fixed buffer, low byte first whatever the machine's own byte order. It
// reports no overflow: a byte that does not fit is left out, and size stays at the buffer's end.
struct writer {
  message_bytes out;
  void u8(std::uint8_t v) {
    if (out.size < out.bytes.size()) out.bytes[out.size++] = v;
  }
  void u16(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v));
    u8(static_cast<std::uint8_t>(v >> 8));
  }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void u64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  // Writes the letters alone, with neither length nor terminator; the caller puts the length byte
  // before them.
  void text(std::string_view s) {
    for (char c : s) u8(static_cast<std::uint8_t>(c));
  }
};

// Every read is within the length that decode checked first.
struct reader {
  std::span<const std::uint8_t> in;
  std::size_t pos = 0;
  std::uint8_t u8() { return in[pos++]; }
  std::uint16_t u16() {
    // The shift binds tighter than the or, so the second byte is the high one: 0x34 0x12 reads as
    // 0x1234.
    const auto v = static_cast<std::uint16_t>(in[pos] | in[pos + 1] << 8);
    pos += 2;
    return v;
  }
  std::uint32_t u32() {
    std::uint32_t v = 0;
    // The cast comes before the shift because a byte would otherwise be promoted to a signed int,
    // and a high byte of 0x80 or more would be shifted into its sign.
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(in[pos++]) << (8 * i);
    return v;
  }
  std::uint64_t u64() {
    std::uint64_t v = 0;
    // Here the byte must be widened to 64 bits first: shifting an int by 32 or more is undefined.
    for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(in[pos++]) << (8 * i);
    return v;
  }
};

// Only the pointer is kept, so `why` must outlive the result; the callers here pass string
// literals.
decoded bad(const char* why) { return {verdict::malformed, why}; }
constexpr decoded good{verdict::ok, ""};

// A name of `size` letters at r's place, into out.
bool read_name(reader& r, std::size_t size, room_name& out) {
  // The caller has already checked that `size` fits both the message and the 16 letters of
  // room_name; neither is checked here. On false, `out` is left partly filled.
  out.size = static_cast<std::uint8_t>(size);
  for (std::size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(r.u8());
    if (!is_name_char(c)) return false;
    out.chars[i] = c;
  }
  return true;
}

decoded decode_hello(reader& r, hello& h) {
  const std::size_t size = r.in.size();
  // Two bytes are enough to read the version, and it is judged before the full length, since
  // another version's HELLO may be shorter. The bytes 0x01 0x02 give other_protocol, while 0x01
  // 0x01 is malformed for being too short.
  if (size < 2) return bad("HELLO too short");
  h.protocol = r.u8();
  if (h.protocol != protocol_version) return {verdict::other_protocol, "another protocol version"};
  if (size < hello_fixed) return bad("HELLO too short");
  h.rules_version = r.u16();
  const std::uint8_t intent_byte = r.u8();
  if (intent_byte < 1 || intent_byte > 3) return bad("HELLO with an unknown intent");
  h.intent = static_cast<intent>(intent_byte);
  const std::uint8_t name_len = r.u8();
  // Both checks must come before read_name: the first keeps it within the name's array, the second
  // within the message. A six-letter name needs exactly 18 + 6 = 24 bytes.
  if (name_len > max_name_bytes) return bad("room name longer than 16");
  if (size != hello_fixed + name_len) return bad("HELLO of the wrong length");
  if (!read_name(r, name_len, h.name)) return bad("room name with a letter other than A-Z a-z 0-9 -");
  h.token = r.u64();
  h.resume_seq = r.u32();
  if (h.rules_version == 0) return bad("rules version 0");
  // Only a host may leave the name empty.
  if (h.intent != intent::host && name_len == 0) return bad("join or resume without a room name");
  // A resume needs a token other than 0, but its resume_seq may be 0. The other intents must leave
  // both at 0, so a stray value is refused and not ignored.
  if (h.intent == intent::resume) {
    if (h.token == 0) return bad("resume without a token");
  } else if (h.token != 0 || h.resume_seq != 0) {
    return bad("token or resume_seq without resume");
  }
  return good;
}

decoded decode_welcome(reader& r, welcome& w) {
  const std::size_t size = r.in.size();
  if (size < welcome_fixed) return bad("WELCOME too short");
  const std::uint8_t seat_byte = r.u8();
  // A watcher's seat is valid here, unlike in PEER and the relayed messages, which take only the
  // host's and the guest's.
  if (seat_byte > 2) return bad("WELCOME with an unknown seat");
  w.seat = static_cast<seat>(seat_byte);
  const std::uint8_t code_len = r.u8();
  if (code_len < min_code_bytes || code_len > max_code_bytes) return bad("room code not 6 to 16 long");
  if (size != welcome_fixed + code_len) return bad("WELCOME of the wrong length");
  if (!read_name(r, code_len, w.code)) return bad("room code with a letter other than A-Z a-z 0-9 -");
  w.token = r.u64();
  w.acked_seq = r.u32();
  return good;
}

decoded decode_refused(reader& r, refused& f) {
  const std::size_t size = r.in.size();
  if (size < refused_fixed) return bad("REFUSED too short");
  const std::uint8_t reason = r.u8();
  if (reason < 1 || reason > last_refusal) return bad("REFUSED with an unknown reason");
  f.reason = static_cast<refusal>(reason);
  const std::uint8_t len = r.u8();
  // The length byte needs no upper limit of its own: it can say at most 255, which is just what
  // the text array holds.
  if (size != refused_fixed + len) return bad("REFUSED of the wrong length");
  f.text_size = len;
  for (std::size_t i = 0; i < len; ++i) {
    const std::uint8_t c = r.u8();
    if (c < 0x20 || c > 0x7E) return bad("REFUSED text not printable ASCII");
    f.text[i] = static_cast<char>(c);
  }
  return good;
}

}  // namespace

bool is_name_char(char c) {
  // Plain ASCII ranges, so the answer does not change with the locale, and a char with a negative
  // value fails them all.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

bool same_name(std::string_view a, std::string_view b) {
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  // The sizes are compared first because std::equal takes as many letters from b as a has, and
  // would run past the end of a shorter b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return upper(x) == upper(y); });
}

room_name make_name(std::string_view text) {
  room_name n;
  // The size is cut before the copy, so 20 letters leave the first 16 and the copy stays inside
  // the array.
  n.size = static_cast<std::uint8_t>(std::min(text.size(), max_name_bytes));
  std::copy_n(text.begin(), n.size, n.chars.begin());
  return n;
}

// These are the same five types that encode and decode give a seat and seq head. A new relayed
// type must be added in all three places; the default here would quietly answer false for it.
bool is_relayed(type t) {
  switch (t) {
    case type::start:
    case type::input:
    case type::hash:
    case type::pause:
    case type::bye:
      return true;
    default:
      return false;
  }
}

const char* name_of(type t) {
  // With no default, a compiler that warns about unhandled enum values can point out a type left
  // out here. The return after the switch serves bytes that are no type at all, which decode may
  // have stored in `kind`.
  switch (t) {
    case type::hello: return "HELLO";
    case type::welcome: return "WELCOME";
    case type::refused: return "REFUSED";
    case type::peer: return "PEER";
    case type::start: return "START";
    case type::input: return "INPUT";
    case type::hash: return "HASH";
    case type::pause: return "PAUSE";
    case type::ping: return "PING";
    case type::pong: return "PONG";
    case type::bye: return "BYE";
  }
  return "unknown";
}

const char* describe(refusal r) {
  switch (r) {
    case refusal::protocol: return "the server speaks another protocol version";
    case refusal::rules: return "the room plays another version of the game's rules";
    case refusal::unknown_room: return "no such room";
    case refusal::name_taken: return "a room of that name is open already";
    case refusal::malformed: return "the server could not read what was sent";
    case refusal::server_full: return "the server is full";
    case refusal::bad_token: return "the seat's token does not match";
  }
  return "refused";
}

// Writes in two steps: the first switch puts down the whole body of an unrelayed message, or the
// seat and seq of a relayed one; the second adds the relayed body. A guest's PAUSE on with seq 5
// becomes 13 01 05 00 00 00 01 in hex, 7 bytes. The order of fields must match the reads in
// decode.
message_bytes encode(const message& m) {
  writer w;
  w.u8(static_cast<std::uint8_t>(m.kind));
  switch (m.kind) {
    case type::hello:
      w.u8(m.hello.protocol);
      w.u16(m.hello.rules_version);
      w.u8(static_cast<std::uint8_t>(m.hello.intent));
      w.u8(m.hello.name.size);
      w.text(m.hello.name.view());
      w.u64(m.hello.token);
      w.u32(m.hello.resume_seq);
      break;
    case type::welcome:
      w.u8(static_cast<std::uint8_t>(m.welcome.seat));
      w.u8(m.welcome.code.size);
      w.text(m.welcome.code.view());
      w.u64(m.welcome.token);
      w.u32(m.welcome.acked_seq);
      break;
    case type::refused:
      w.u8(static_cast<std::uint8_t>(m.refused.reason));
      w.u8(m.refused.text_size);
      w.text(m.refused.view());
      break;
    case type::peer:
      w.u8(static_cast<std::uint8_t>(m.peer.seat));
      w.u8(static_cast<std::uint8_t>(m.peer.state));
      break;
    case type::ping:
    case type::pong:
      // The seat comes from the message itself, not from the ping record, which holds just the id
      // and the time.
      w.u8(static_cast<std::uint8_t>(m.seat));
      w.u32(m.ping.id);
      w.u64(m.ping.sent_us);
      break;
    case type::start:
    case type::input:
    case type::hash:
    case type::pause:
    case type::bye:
      w.u8(static_cast<std::uint8_t>(m.seat));
      w.u32(m.seq);
      break;
  }
  switch (m.kind) {
    case type::start:
      w.u32(m.start.base_clock);
      w.u16(m.start.input_delay_ms);
      w.u16(m.start.getch_slice_ms);
      break;
    case type::input:
      w.u32(m.input.upto_ms);
      w.u8(m.input.count);
      // The second condition keeps the index inside the keys array whatever count says.
      for (std::size_t i = 0; i < m.input.count && i < max_keys_per_input; ++i) {
        w.u32(m.input.keys[i].at_ms);
        w.u8(m.input.keys[i].value);
        w.u8(m.input.keys[i].extended ? 1 : 0);
      }
      break;
    case type::hash:
      w.u32(m.hash.at_ms);
      w.u32(m.hash.match);
      w.u16(m.hash.round);
      w.u32(m.hash.tick);
      w.u64(m.hash.value);
      break;
    case type::pause:
      w.u8(m.pause.on ? 1 : 0);
      break;
    case type::bye:
      w.u8(static_cast<std::uint8_t>(m.bye.reason));
      break;
    // The types not named here were written in full by the first switch.
    default:
      break;
  }
  return w.out;
}

// Length checks come before the reads they cover, since the reader checks nothing itself. `out` is
// cleared first, so nothing of an earlier message stays in it, but a failed decode can leave it
// partly filled: use it only when the result is ok.
decoded decode(std::span<const std::uint8_t> bytes, message& out) {
  out = message{};
  if (bytes.empty()) return bad("empty message");
  if (bytes.size() > max_message_bytes) return bad("message longer than 1024 bytes");
  // The reader starts at 1 because the type byte is taken directly from bytes[0].
  reader r{bytes, 1};
  const std::uint8_t kind = bytes[0];
  // The enum has a fixed underlying type, so casting an unknown byte is well defined; such a value
  // ends in the default below.
  out.kind = static_cast<type>(kind);
  switch (out.kind) {
    case type::hello: return decode_hello(r, out.hello);
    case type::welcome: return decode_welcome(r, out.welcome);
    case type::refused: return decode_refused(r, out.refused);
    case type::peer: {
      if (bytes.size() != peer_bytes) return bad("PEER of the wrong length");
      // The two reads happen in the order written, seat and then state, because each initializer
      // is complete before the next begins.
      const std::uint8_t s = r.u8(), state = r.u8();
      if (s > 1) return bad("PEER of a seat that is not a player's");
      if (state < 1 || state > last_peer_state) return bad("PEER with an unknown state");
      out.peer = {static_cast<seat>(s), static_cast<peer_state>(state)};
      return good;
    }
    case type::ping:
    case type::pong: {
      if (bytes.size() != ping_bytes) return bad("PING or PONG of the wrong length");
      const std::uint8_t s = r.u8();
      // A watcher may ping, and the server answers it with a PONG of the watcher's seat.
      if (s > 2) return bad("PING or PONG of an unknown seat");
      out.seat = static_cast<seat>(s);
      out.ping.id = r.u32();
      out.ping.sent_us = r.u64();
      return good;
    }
    case type::start:
    case type::input:
    case type::hash:
    case type::pause:
    case type::bye:
      break;
    default:
      return bad("message of an unknown type");
  }
  // The relayed messages: a player's seat and seq first.
  if (bytes.size() < relayed_head) return bad("relayed message too short");
  const std::uint8_t s = r.u8();
  if (s > 1) return bad("relayed message of a seat that is not a player's");
  out.seat = static_cast<seat>(s);
  out.seq = r.u32();
  // 0 is also the record's default, so a relayed message whose seq was not set is refused.
  if (out.seq == 0) return bad("seq 0");
  switch (out.kind) {
    case type::start:
      if (bytes.size() != start_bytes) return bad("START of the wrong length");
      // The seat is already known from the head, so a guest's START is turned down before its
      // fields are read.
      if (out.seat != seat::host) return bad("START not from the host");
      out.start.base_clock = r.u32();
      out.start.input_delay_ms = r.u16();
      out.start.getch_slice_ms = r.u16();
      if (out.start.input_delay_ms < min_input_delay_ms || out.start.input_delay_ms > max_input_delay_ms)
        return bad("input delay not 2 to 250 ms");
      // The slice is sent, yet just one value is accepted: a side built with another slice would
      // count its waits differently.
      if (out.start.getch_slice_ms != getch_slice_ms) return bad("getch slice not 10 ms");
      return good;
    case type::input: {
      // The count is the last of the 11 fixed bytes, so they must be there before the exact length
      // can be worked out from it.
      if (bytes.size() < input_fixed) return bad("INPUT too short");
      out.input.upto_ms = r.u32();
      out.input.count = r.u8();
      // Must come before the loop, which would otherwise write past the 32 keys of the record.
      if (out.input.count > max_keys_per_input) return bad("INPUT of more than 32 keys");
      if (bytes.size() != input_fixed + out.input.count * key_bytes) return bad("INPUT of the wrong length");
      for (std::size_t i = 0; i < out.input.count; ++i) {
        key& k = out.input.keys[i];
        k.at_ms = r.u32();
        k.value = r.u8();
        const std::uint8_t ext = r.u8();
        if (ext > 1) return bad("key neither plain nor extended");
        k.extended = ext == 1;
        // A key exactly at the promise is allowed: with upto_ms 500, a key at 500 passes and one
        // at 501 does not.
        if (k.at_ms > out.input.upto_ms) return bad("key after the INPUT's promise");
        // Equal times are in order, so several keys may share a millisecond: 100, 100, 120 passes,
        // 100, 90 does not.
        if (i > 0 && k.at_ms < out.input.keys[i - 1].at_ms) return bad("keys of an INPUT out of order");
      }
      return good;
    }
    case type::hash:
      if (bytes.size() != hash_bytes) return bad("HASH of the wrong length");
      out.hash.at_ms = r.u32();
      out.hash.match = r.u32();
      out.hash.round = r.u16();
      out.hash.tick = r.u32();
      out.hash.value = r.u64();
      return good;
    case type::pause: {
      if (bytes.size() != pause_bytes) return bad("PAUSE of the wrong length");
      const std::uint8_t on = r.u8();
      // Only 0 and 1 are taken, the two values encode writes, so a flag has a single form on the
      // wire.
      if (on > 1) return bad("PAUSE neither on nor off");
      out.pause.on = on == 1;
      return good;
    }
    case type::bye: {
      if (bytes.size() != bye_bytes) return bad("BYE of the wrong length");
      const std::uint8_t reason = r.u8();
      if (reason < 1 || reason > last_bye_reason) return bad("BYE with an unknown reason");
      out.bye.reason = static_cast<bye_reason>(reason);
      return good;
    }
    default:
      // The first switch lets only the five relayed types come this far, so this just gives every
      // path a result.
      return bad("message of an unknown type");
  }
}

// Like the other builders, it fills only the members its type uses and leaves the rest at their
// defaults; encode picks what to write by `kind`.
message make_hello(const hello& h) {
  message m;
  m.kind = type::hello;
  m.hello = h;
  return m;
}

message make_welcome(const welcome& w) {
  message m;
  m.kind = type::welcome;
  m.welcome = w;
  return m;
}

message make_refused(refusal reason, std::string_view text) {
  message m;
  m.kind = type::refused;
  m.refused.reason = reason;
  // Cut to 255 letters, the most the length byte can say. The letters are not checked here, and
  // decode refuses a text with anything but printable ASCII.
  m.refused.text_size = static_cast<std::uint8_t>(std::min(text.size(), m.refused.text.size()));
  std::copy_n(text.begin(), m.refused.text_size, m.refused.text.begin());
  return m;
}

message make_peer(seat s, peer_state state) {
  message m;
  m.kind = type::peer;
  m.peer = {s, state};
  return m;
}

namespace {
// The common head of the relayed builders. The seq is the caller's to count and must not be 0, or
// decode refuses the message.
message relayed(type t, seat s, std::uint32_t seq) {
  message m;
  m.kind = t;
  m.seat = s;
  m.seq = seq;
  return m;
}
}  // namespace

message make_start(std::uint32_t seq, const start& s) {
  // The seat is fixed, as decode takes a START from the host alone.
  message m = relayed(type::start, seat::host, seq);
  m.start = s;
  return m;
}

message make_input(seat s, std::uint32_t seq, const input& in) {
  message m = relayed(type::input, s, seq);
  m.input = in;
  return m;
}

message make_hash(seat s, std::uint32_t seq, const hash& h) {
  message m = relayed(type::hash, s, seq);
  m.hash = h;
  return m;
}

message make_pause(seat s, std::uint32_t seq, bool on) {
  message m = relayed(type::pause, s, seq);
  m.pause.on = on;
  return m;
}

message make_ping(seat s, std::uint32_t id, std::uint64_t sent_us) {
  message m;
  m.kind = type::ping;
  m.seat = s;
  m.ping = {id, sent_us};
  return m;
}

message make_pong(seat s, std::uint32_t id, std::uint64_t sent_us) {
  // A PONG has the layout of a PING and differs in its type byte alone; handing back the id and
  // sent_us of the ping lets its sender match the two and measure the round trip.
  message m = make_ping(s, id, sent_us);
  m.kind = type::pong;
  return m;
}

message make_bye(seat s, std::uint32_t seq, bye_reason reason) {
  message m = relayed(type::bye, s, seq);
  m.bye.reason = reason;
  return m;
}

}  // namespace net
