// SPDX-License-Identifier: GPL-2.0-or-later
// The rules of one sender's stream of messages across messages: its seat, its seq
// (+1 a relayed message, from 1), START first from the host and never from the guest,
// promises that never go back, no key at or before a promise already given, nothing
// after BYE. The server keeps one per player of a room; the game one for the other
// player. Pure code over a plain record.
#pragma once

#include <cstdint>

#include "net/messages.h"

namespace net {

struct stream_checker {
  net::seat seat = seat::host;  // the sender's real seat
  std::uint32_t last_seq = 0;   // of the last relayed message accepted
  bool started = false;         // the host's START was accepted
  bool has_upto = false;        // an INPUT was accepted
  std::uint32_t upto_ms = 0;    // its promise
  std::uint32_t hash_at_ms = 0;  // of the last HASH
  bool ended = false;           // a BYE was accepted
};

stream_checker make_stream_checker(seat s);

// Checks m, a relayed message or a PING or PONG, as the next of c's sender, and takes
// it into c if it passes. `room_started`: the room's START has gone by (a guest relays
// nothing before it). A message that fails leaves c as it was.
decoded check(stream_checker& c, const message& m, bool room_started);

}  // namespace net
