// SPDX-License-Identifier: GPL-2.0-or-later
#include "net/stream_checker.h"

namespace net {
namespace {
// Judges one sender's messages in turn against the record in stream_checker. check first tests
// kind, seat and BYE, lets a PING or PONG out early, then tests seq, the rules of the sender's
// side and last those of the kind. The record is written only once a message's tests have passed,
// so a refusal can return at any point.
decoded bad(const char* why) { return {verdict::malformed, why}; }
}  // namespace

stream_checker make_stream_checker(seat s) {
  stream_checker c;
  c.seat = s;
  return c;
}

decoded check(stream_checker& c, const message& m, bool room_started) {
  if (!is_relayed(m.kind) && m.kind != type::ping && m.kind != type::pong)
    return bad("a message a player does not send in a room");
  if (m.seat != c.seat) return bad("a message carrying another seat than the sender's");
  if (c.ended) return bad("a message after BYE");
  if (m.kind == type::ping || m.kind == type::pong) {
    if (c.seat == seat::watcher && m.kind == type::pong) return bad("a PONG from a watcher");
    // Leaves last_seq alone: after seq 5, a PING and then seq 6 both pass.
    return {verdict::ok, ""};
  }
  if (c.seat == seat::watcher) return bad("a relayed message from a watcher");
  if (m.seq != c.last_seq + 1) return bad("a seq that is not the last one + 1");
  if (c.seat == seat::host) {
    if (!c.started && m.kind != type::start) return bad("the host's first message is not START");
    if (c.started && m.kind == type::start) return bad("a second START");
  } else {
    if (m.kind == type::start) return bad("START not from the host");
    if (!room_started) return bad("a guest's message before START");
  }
  switch (m.kind) {
    case type::input:
      // Without has_upto, the starting upto_ms of 0 would refuse a first key at 0 ms.
      if (c.has_upto) {
        if (m.input.upto_ms < c.upto_ms) return bad("a promise earlier than the one before");
        // After a promise of 500, a key at 500 is refused and one at 501 passes.
        if (m.input.count > 0 && m.input.keys[0].at_ms <= c.upto_ms)
          return bad("a key at or before a promise already given");
      }
      c.has_upto = true;
      c.upto_ms = m.input.upto_ms;
      break;
    case type::hash:
      if (m.hash.at_ms < c.hash_at_ms) return bad("a HASH earlier than the one before");
      c.hash_at_ms = m.hash.at_ms;
      break;
    case type::start:
      c.started = true;
      break;
    case type::bye:
      c.ended = true;
      break;
    default:
      break;
  }
  c.last_seq = m.seq;
  return {verdict::ok, ""};
}

}  // namespace net
