// SPDX-License-Identifier: GPL-2.0-or-later
// Two PCs in lockstep on the game's own clock: which keys go into the one key buffer at
// the end of which wait, so that both sides' games read the same keys at the same point.
// Pure policy over plain records: no socket, no clock of its own (every call that needs
// the time is given it), no thread. The network game's glue (net_game) calls it under
// its lock, from the game's thread and the network's thread; the tests call it directly.
//
// Game time t (ms) is the sum of the game's completed waits: a delay adds its length, a
// getch that waits adds one slice per getch_slice_ms it waited. Inside a wait the side
// stands somewhere between the wait's start and its end, by the clock it was given.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "net/messages.h"
#include "pc/pc_keys.h"

namespace net {

using pc::detail::key_code;

// Promises of nothing typed go out at most this often (wall time); a key goes at once.
constexpr std::uint64_t promise_period_ms = 6;
// A side in a room says something at least this often, or the server takes it for gone.
constexpr std::uint64_t keep_alive_ms = 2000;
// How long the remaining side waits for the other to come back before it plays alone.
constexpr std::uint64_t going_away_ms = 10000;
// The other side says something at least every keep_alive_ms; silent this long (a
// network cut off between it and the server, which the server sees only after its own
// 30 s), it counts as gone away since it was last heard.
constexpr std::uint64_t peer_silent_ms = 3 * keep_alive_ms;
// State hashes are compared at every round's end and every this many ticks.
constexpr std::uint32_t hash_every_ticks = 1000;
// A key put in at game time `at_ms` (the end of the first wait that ends at or after it).
struct timed_key {
  std::uint32_t at_ms = 0;
  key_code key;
};

// The input delay from the round trip measured through the server: half the median
// round trip, twice its jitter, twice the promise period and 2 ms, rounded up, within
// min_input_delay_ms..max_input_delay_ms. A promise may be a period old when it goes
// out, and the side it reaches may have run up to a period ahead since its last wait
// for one (it makes up a stall by shorter delays): with less, the two sides keep
// stopping each other and the game falls behind its pace.
// `rtt_us` must not be empty.
std::uint32_t choose_input_delay_ms(std::vector<std::uint64_t> rtt_us);

// The key as the typing side's keyboard means it. In a match each keyboard steers its
// own colour: the host's arrows become green's keys, the guest's Q A X C become blue's
// arrows, and a key that would steer the other colour by its code alone is dropped.
// Out of a match every key is what it is. nullopt: the key is dropped.
std::optional<key_code> map_key_for_seat(seat typed_on, bool in_match, key_code key);

// The keys that go in at a wait ending at `end_ms`, taken from the host's and the
// guest's (each queue in the order typed): by time, in one millisecond the host's first,
// and in a match none that steers the other seat's colour. Players and watchers alike.
std::vector<key_code> take_due_keys(std::deque<timed_key>& host_keys, std::deque<timed_key>& guest_keys,
                                    std::uint32_t end_ms, bool in_match);

// Whether a player's INPUT keeps the order of its promises, after `upto_before` (if
// `any_before`) and with the game at `done_ms`. False with a one-line reason.
bool input_in_order(const input& in, bool any_before, std::uint32_t upto_before, std::uint32_t done_ms,
                    std::string& why);

class lockstep {
 public:
  // `me`: host or guest (a watcher runs no lockstep of its own).
  lockstep(seat me, std::uint32_t input_delay_ms);

  seat me() const { return me_; }
  std::uint32_t input_delay_ms() const { return delay_; }

  // --- Where the game stands (the game's thread) ---
  // A wait begins at `start_ms` and ends at `end_ms` of game time; its end is reached by
  // the clock at `deadline_us` (the game's clock, which stands still while paused).
  void wait_begins(std::uint32_t start_ms, std::uint32_t end_ms, std::uint64_t deadline_us);
  // Where this side stands at `now_us`: inside a wait, as far as its clock has come.
  std::uint32_t position(std::uint64_t now_us) const;
  // The game's time: the ends of the waits that have ended.
  std::uint32_t game_time() const { return done_ms_; }

  // The play log: a match begins and ends (the keys' mapping follows it).
  void match_begins() { in_match_ = true; }
  void match_ends() { in_match_ = false; }
  bool in_match() const { return in_match_; }

  // --- Local keys ---
  // A key typed here at `now_us`: mapped, and scheduled at position + delay (never at or
  // before what was already promised). False when the mapping dropped it.
  bool local_key(key_code key, std::uint64_t now_us);

  // --- The promise ---
  // Whether an INPUT should go out at `wall_ms`: a key waits, or the promise has grown
  // and the period has passed, or nothing was said for keep_alive_ms.
  bool send_due(std::uint64_t now_us, std::uint64_t wall_ms) const;
  // The INPUT to send now: every key not yet sent (never more than max_keys_per_input
  // wait: local_key drops the rest) and the promise.
  input take_outgoing(std::uint64_t now_us, std::uint64_t wall_ms);

  // --- The other side ---
  // An INPUT of the other side, already decoded by the checked reader. False with a
  // reason when it breaks the order of promises (then the network game ends).
  bool take_remote(const input& in, std::string& why);
  // The other side left (may come back), came back, or is gone for good.
  void peer_left(std::uint64_t wall_ms);
  void peer_back();
  void peer_gone();
  // Whether the other is away and how long is left of its going_away_ms; after that it
  // is gone for good and this side plays on alone. Call with the wall clock.
  void check_away(std::uint64_t wall_ms);
  // Something of the other side arrived (any message); and, with every message that
  // arrived taken in, whether it has been silent for peer_silent_ms.
  void heard_from_peer(std::uint64_t wall_ms);
  void check_silence(std::uint64_t wall_ms);
  bool away() const { return away_since_.has_value(); }
  bool alone() const { return alone_; }
  std::uint32_t remote_upto() const { return remote_upto_; }

  // --- Waits ---
  // Whether a wait may end at `end_ms`: the other side has promised everything up to it
  // (or is gone for good).
  bool may_end(std::uint32_t end_ms) const;
  // A wait ended at `end_ms` (may_end was true): the keys due, in the order both sides put
  // them in: by time, the host's before the guest's, then as typed.
  std::vector<key_code> wait_ends(std::uint32_t end_ms);

  // --- Pause ---
  // Pause on either side pauses both.
  void set_paused(bool on) { paused_ = on; }
  bool paused() const { return paused_; }

  // --- Hashes ---
  // This side's hash at a point; the other's. False with a one-line reason when the two
  // hashes of one point differ.
  bool local_hash(const hash& h, std::string& why);
  bool remote_hash(const hash& h, std::string& why);

 private:
  bool compare(const hash& mine, const hash& theirs, std::string& why) const;
  using point_key = std::pair<std::uint32_t, std::uint32_t>;  // (match, tick)
  bool settled(point_key key);
  void settle(point_key key);

  seat me_;
  std::uint32_t delay_;
  bool in_match_ = false;

  std::uint32_t done_ms_ = 0;   // the game time: where the last ended wait ended
  std::uint32_t wait_start_ = 0, wait_end_ = 0;
  std::uint64_t wait_deadline_us_ = 0;
  bool waiting_ = false;
  mutable std::uint32_t furthest_ = 0;  // positions never go back

  // Local keys not yet sent, and sent but not yet put in; the last promise sent.
  std::deque<timed_key> unsent_;
  std::deque<timed_key> local_due_;
  std::optional<std::uint32_t> promised_;
  std::uint64_t last_sent_wall_ms_ = 0;
  bool sent_any_ = false;

  std::deque<timed_key> remote_due_;
  std::uint32_t remote_upto_ = 0;
  bool remote_any_ = false;
  std::optional<std::uint64_t> away_since_;
  bool away_by_silence_ = false;
  std::optional<std::uint64_t> last_heard_;
  bool alone_ = false;

  bool paused_ = false;

  // Hashes not yet matched by the other side's, by (match, tick).
  std::map<point_key, hash> mine_, theirs_;
  // Points both sides hashed, the latest few: a second hash of one point is the same point.
  static constexpr std::size_t settled_kept = 8;
  std::deque<point_key> settled_;
};

}  // namespace net
