// SPDX-License-Identifier: GPL-2.0-or-later
#include "net/lockstep.h"

#include <algorithm>

#include "pc/keyboard.h"

namespace net {
namespace {

// Cap on hashes of one side not yet answered by the other's: the two stay within the
// input delay of each other, so more than this is a peer that sends what it should not.
constexpr std::size_t most_unanswered_hashes = 64;

// Directions, by the codes the match's steering compares (the second byte of an
// extended key counts as its code, so Page Down steers as Q does).
enum class way { none, up, down, left, right };

// Looks at the code alone and takes both letter cases. Whether the key was extended is left to the
// callers, since only some of them care.
way green_way(std::uint8_t code) {
  switch (code) {
    case 'Q': case 'q': return way::up;
    case 'A': case 'a': return way::down;
    case 'X': case 'x': return way::left;
    case 'C': case 'c': return way::right;
    default: return way::none;
  }
}

way blue_way(std::uint8_t code) {
  switch (code) {
    case pc::scan_up: return way::up;
    case pc::scan_down: return way::down;
    case pc::scan_left: return way::left;
    case pc::scan_right: return way::right;
    default: return way::none;
  }
}

// The extended flag is required here, so a plain key that merely shares an arrow's code is not
// translated as an arrow.
bool is_arrow(key_code k) { return k.extended && blue_way(k.value) != way::none; }
bool is_green_letter(key_code k) { return !k.extended && green_way(k.value) != way::none; }

// The table is indexed by the enumerator's position in `way`, here and in blue_key, so the two
// orders must change together. `way::none` would give code 0; map_key_for_seat has ruled it out
// before calling.
key_code green_key(way w) {
  static constexpr std::uint8_t letters[] = {0, 'q', 'a', 'x', 'c'};
  return key_code{false, letters[static_cast<int>(w)]};
}

key_code blue_key(way w) {
  static constexpr std::uint8_t scans[] = {0, pc::scan_up, pc::scan_down, pc::scan_left, pc::scan_right};
  return key_code{true, scans[static_cast<int>(w)]};
}

// In a match a key that would steer the other seat's colour never goes in, whoever sent
// it: both sides drop the same keys at the same point, and a peer cannot steer for the
// other player.
bool steers_other_colour(seat typed_on, bool in_match, key_code k) {
  if (!in_match) return false;
  return typed_on == seat::host ? blue_way(k.value) != way::none : green_way(k.value) != way::none;
}

}  // namespace

// Needs at least one sample: the median lookup and the division both rely on it. The delay is half
// the median round trip, plus twice the mean deviation from the median, plus two promise periods
// and 2 ms. Round trips of 40000, 42000 and 50000 us have median 42000 and deviation 10000 / 3 =
// 3333, so 21000 + 6666 us before the fixed part. The sum is rounded up to whole milliseconds,
// then held within the limits.
std::uint32_t choose_input_delay_ms(std::vector<std::uint64_t> rtt_us) {
  std::sort(rtt_us.begin(), rtt_us.end());
  const std::uint64_t median = rtt_us[rtt_us.size() / 2];
  std::uint64_t deviation = 0;
  for (const std::uint64_t r : rtt_us) deviation += r > median ? r - median : median - r;
  const std::uint64_t jitter = deviation / rtt_us.size();
  const std::uint64_t us = median / 2 + 2 * jitter + (2 * promise_period_ms + 2) * 1000u;
  const std::uint64_t ms = (us + 999u) / 1000u;
  return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(ms, min_input_delay_ms, max_input_delay_ms));
}

// Either player may steer with the arrows or the letters: in a match the host's extended Up
// becomes a plain 'q', and the guest's 'Q' becomes an extended Up. What still carries a code of
// the other colour after that, such as an extended key with a letter's code, gives nullopt and is
// dropped.
std::optional<key_code> map_key_for_seat(seat typed_on, bool in_match, key_code key) {
  if (!in_match) return key;
  if (typed_on == seat::host && is_arrow(key)) return green_key(blue_way(key.value));
  if (typed_on == seat::guest && is_green_letter(key)) return blue_key(green_way(key.value));
  if (steers_other_colour(typed_on, in_match, key)) return std::nullopt;
  return key;
}

lockstep::lockstep(seat me, std::uint32_t input_delay_ms) : me_(me), delay_(input_delay_ms) {}

// The start is pulled up to the time already done and the end up to the start, so the span that
// position() subtracts from cannot wrap below zero.
void lockstep::wait_begins(std::uint32_t start_ms, std::uint32_t end_ms, std::uint64_t deadline_us) {
  wait_start_ = std::max(start_ms, done_ms_);
  wait_end_ = std::max(end_ms, wait_start_);
  wait_deadline_us_ = deadline_us;
  waiting_ = true;
}

// Match time now, counted back from the wait's deadline. In a wait from 100 to 150 ms with 20.3 ms
// left, the rest rounds up to 21 and the position is 129. Before the wait's start or after its
// deadline it stays at that end; outside a wait it is the time done.
std::uint32_t lockstep::position(std::uint64_t now_us) const {
  std::uint32_t p = done_ms_;
  if (waiting_) {
    const std::uint64_t left_us = wait_deadline_us_ > now_us ? wait_deadline_us_ - now_us : 0;
    const std::uint64_t left_ms = (left_us + 999u) / 1000u;
    const std::uint32_t span = wait_end_ - wait_start_;
    p = wait_end_ - static_cast<std::uint32_t>(std::min<std::uint64_t>(left_ms, span));
  }
  // A new wait may be laid out so that the count falls behind an earlier answer. Holding the
  // furthest value keeps promises and key times, both built on it, from going back.
  furthest_ = std::max(furthest_, p);
  return furthest_;
}

// Queues the key twice with one time stamp, for the peer and for this side's own game, so both
// apply it at the same match time. False means the key was dropped.
bool lockstep::local_key(key_code key, std::uint64_t now_us) {
  const std::optional<key_code> mapped = map_key_for_seat(me_, in_match_, key);
  if (!mapped) return false;
  // A storm of keys: one PC's buffer would have dropped them too.
  if (unsent_.size() >= max_keys_per_input) return false;
  // With position 129 and a delay of 50 the key is due at 179. If 180 ms is already promised, it
  // moves to 181, because the peer may have played up to the promise and refuses keys inside it.
  // Nor may it come before the key queued ahead of it, as the queues are read in time order.
  std::uint32_t at = position(now_us) + delay_;
  if (promised_ && at <= *promised_) at = *promised_ + 1;
  if (!unsent_.empty() && at < unsent_.back().at_ms) at = unsent_.back().at_ms;
  const timed_key k{at, *mapped};
  unsent_.push_back(k);
  local_due_.push_back(k);
  return true;
}

// Keys go out at once, and so does the very first input. Otherwise a message waits for the promise
// period and a promise that has grown, or for the keep-alive time even if nothing is new.
bool lockstep::send_due(std::uint64_t now_us, std::uint64_t wall_ms) const {
  if (!unsent_.empty() || !sent_any_) return true;
  // A wall time behind the last send counts as no time passed, instead of wrapping to a huge
  // interval.
  const std::uint64_t since = wall_ms > last_sent_wall_ms_ ? wall_ms - last_sent_wall_ms_ : 0;
  if (since >= keep_alive_ms) return true;
  const std::uint32_t promise = position(now_us) + delay_ - 1;
  return since >= promise_period_ms && (!promised_ || promise > *promised_);
}

// The result must be sent: this call empties the unsent keys and records the promise as given.
input lockstep::take_outgoing(std::uint64_t now_us, std::uint64_t wall_ms) {
  input out;
  // One less than the earliest time a key typed from now on can get: at position 129 with a delay
  // of 50, that is 178, and the next key lands at 179 or later.
  out.upto_ms = position(now_us) + delay_ - 1;
  if (promised_) out.upto_ms = std::max(out.upto_ms, *promised_);
  for (const timed_key& k : unsent_) out.keys[out.count++] = key{k.at_ms, k.key.value, k.key.extended};
  unsent_.clear();
  // local_key may have pushed a key past the plain promise, and the receiver refuses a key later
  // than its own message's `upto_ms`.
  if (out.count > 0) out.upto_ms = std::max(out.upto_ms, out.keys[out.count - 1].at_ms);
  promised_ = out.upto_ms;
  last_sent_wall_ms_ = wall_ms;
  sent_any_ = true;
  return out;
}

// An unchanged promise is in order, as a keep-alive repeats it. The count is checked before any
// key is read.
bool input_in_order(const input& in, bool any_before, std::uint32_t upto_before, std::uint32_t done_ms,
                    std::string& why) {
  if (any_before && in.upto_ms < upto_before) {
    why = "the other side took back a promise (" + std::to_string(in.upto_ms) + " ms after " +
          std::to_string(upto_before) + " ms)";
    return false;
  }
  if (in.count > max_keys_per_input) {
    why = "the other side sent too many keys at once";
    return false;
  }
  std::uint32_t last = 0;
  for (std::size_t i = 0; i < in.count; ++i) {
    const key& k = in.keys[i];
    // Each key must lie after the previous promise and after the time already played, no earlier
    // than the key before it and no later than this promise. Equal times within one message are
    // allowed.
    if ((any_before && k.at_ms <= upto_before) || k.at_ms < last || k.at_ms > in.upto_ms || k.at_ms <= done_ms) {
      why = "the other side sent a key out of order (at " + std::to_string(k.at_ms) + " ms)";
      return false;
    }
    last = k.at_ms;
  }
  return true;
}

// The whole input is checked before anything is queued, so a refused one leaves the state as it
// was.
bool lockstep::take_remote(const input& in, std::string& why) {
  if (alone_) return true;  // gone for good: nothing more of it counts
  if (!input_in_order(in, remote_any_, remote_upto_, done_ms_, why)) return false;
  for (std::size_t i = 0; i < in.count; ++i)
    remote_due_.push_back(timed_key{in.keys[i].at_ms, key_code{in.keys[i].extended, in.keys[i].value}});
  remote_upto_ = in.upto_ms;
  remote_any_ = true;
  return true;
}

// An absence already running keeps its start, so a second notice does not lengthen the wait.
// Clearing the silence flag means that merely hearing a message no longer ends the absence;
// peer_back() must.
void lockstep::peer_left(std::uint64_t wall_ms) {
  if (!alone_ && !away_since_) away_since_ = wall_ms;
  away_by_silence_ = false;
}

void lockstep::peer_back() {
  away_since_.reset();
  away_by_silence_ = false;
}

void lockstep::heard_from_peer(std::uint64_t wall_ms) {
  last_heard_ = wall_ms;
  if (away_by_silence_) peer_back();  // it was only the network: it is there again
}

// Does nothing until the peer has been heard once. The absence is dated from the last message, not
// from its discovery, so the silence already counts towards `going_away_ms`.
void lockstep::check_silence(std::uint64_t wall_ms) {
  if (alone_ || away_since_ || !last_heard_ || wall_ms < *last_heard_ + peer_silent_ms) return;
  away_since_ = *last_heard_;
  away_by_silence_ = true;
}

// Nothing here clears `alone_` again. From now on waits end without a promise, while remote keys
// queued earlier are still played when due.
void lockstep::peer_gone() {
  alone_ = true;
  away_since_.reset();
}

void lockstep::check_away(std::uint64_t wall_ms) {
  if (away_since_ && wall_ms >= *away_since_ + going_away_ms) peer_gone();
}

// A promise reaching the end of the wait means every remote key up to then has arrived, since
// later inputs may only carry keys beyond it.
bool lockstep::may_end(std::uint32_t end_ms) const {
  return alone_ || end_ms <= done_ms_ || (remote_any_ && remote_upto_ >= end_ms);
}

// Merges two queues, each already in time order. With host key 120, guest keys 118 and 120 and an
// end of 120, the order is guest 118, host 120, guest 120, the same on both machines. Later keys
// stay queued; keys for the wrong colour are removed but not returned.
std::vector<key_code> take_due_keys(std::deque<timed_key>& host_keys, std::deque<timed_key>& guest_keys,
                                    std::uint32_t end_ms, bool in_match) {
  std::vector<key_code> due;
  for (;;) {
    const bool h = !host_keys.empty() && host_keys.front().at_ms <= end_ms;
    const bool g = !guest_keys.empty() && guest_keys.front().at_ms <= end_ms;
    if (!h && !g) break;
    // By time; in one millisecond the host's first.
    const bool take_host = h && (!g || host_keys.front().at_ms <= guest_keys.front().at_ms);
    std::deque<timed_key>& from = take_host ? host_keys : guest_keys;
    const key_code k = from.front().key;
    from.pop_front();
    if (!steers_other_colour(take_host ? seat::host : seat::guest, in_match, k)) due.push_back(k);
  }
  return due;
}

// Call once may_end() agrees for this `end_ms`: the time done moves up to it, and remote keys at
// or before that time are refused afterwards.
std::vector<key_code> lockstep::wait_ends(std::uint32_t end_ms) {
  // Queues are named by seat rather than by local and remote, so that the tie rule picks the same
  // key on both sides.
  std::deque<timed_key>& host_keys = me_ == seat::host ? local_due_ : remote_due_;
  std::deque<timed_key>& guest_keys = me_ == seat::host ? remote_due_ : local_due_;
  std::vector<key_code> due = take_due_keys(host_keys, guest_keys, end_ms, in_match_);
  done_ms_ = std::max(done_ms_, end_ms);
  furthest_ = std::max(furthest_, done_ms_);
  waiting_ = false;
  return due;
}

// `a` must be this side's hash and `b` the other's, as the text says "here" and "there". Callers
// have already matched them by match and tick.
bool lockstep::compare(const hash& a, const hash& b, std::string& why) const {
  if (a.at_ms == b.at_ms && a.round == b.round && a.value == b.value) return true;
  why = "the two games differ at match " + std::to_string(a.match) + ", tick " + std::to_string(a.tick) +
        " (here round " + std::to_string(a.round) + " at " + std::to_string(a.at_ms) + " ms, there round " +
        std::to_string(b.round) + " at " + std::to_string(b.at_ms) + " ms)";
  return false;
}

namespace {

// A point the other side hashed before `before_ms` that this side never reached: the two
// games went different ways.
bool unmatched_before(const std::map<std::pair<std::uint32_t, std::uint32_t>, hash>& pending,
                      std::uint32_t before_ms, const char* who, std::string& why) {
  for (const auto& [point, h] : pending) {
    if (h.at_ms < before_ms) {
      why = std::string("the two games differ: ") + who + " match " + std::to_string(h.match) + ", tick " +
            std::to_string(h.tick) + " at " + std::to_string(h.at_ms) + " ms, the other did not";
      return true;
    }
  }
  return false;
}

// Stores a hash whose counterpart has not come yet. Any point still waiting in `theirs` with an
// earlier time was passed over by the side that made `h`, which proves the games parted.
bool take_hash(std::map<std::pair<std::uint32_t, std::uint32_t>, hash>& mine,
               std::map<std::pair<std::uint32_t, std::uint32_t>, hash>& theirs, const hash& h,
               const char* who_theirs, std::string& why) {
  const auto point = std::make_pair(h.match, h.tick);
  if (mine.count(point)) return true;  // a round's end on a thousandth tick: one point
  if (unmatched_before(theirs, h.at_ms, who_theirs, why)) return false;
  mine[point] = h;
  if (mine.size() > most_unanswered_hashes) {
    why = "the other side does not answer the state hashes";
    return false;
  }
  return true;
}

}  // namespace

bool lockstep::settled(point_key point) {
  if (std::find(settled_.begin(), settled_.end(), point) != settled_.end()) return true;
  return false;
}

// Remembers a limited number of compared points, dropping the oldest. Without this, a repeat of a
// compared point would be stored as new and later be taken for one the other side never reached.
void lockstep::settle(point_key point) {
  settled_.push_back(point);
  if (settled_.size() > settled_kept) settled_.pop_front();
}

// Whichever side hashes a point second does the comparing; the first only leaves its hash in the
// map. The point is settled even if the values differ.
bool lockstep::local_hash(const hash& h, std::string& why) {
  const auto point = std::make_pair(h.match, h.tick);
  if (settled(point)) return true;  // a round's end on a thousandth tick: one point
  if (auto it = theirs_.find(point); it != theirs_.end()) {
    const hash theirs = it->second;
    theirs_.erase(it);
    settle(point);
    return compare(h, theirs, why);
  }
  return take_hash(mine_, theirs_, h, "the other side reached", why);
}

bool lockstep::remote_hash(const hash& h, std::string& why) {
  const auto point = std::make_pair(h.match, h.tick);
  if (settled(point)) return true;
  if (auto it = mine_.find(point); it != mine_.end()) {
    const hash mine = it->second;
    mine_.erase(it);
    settle(point);
    return compare(mine, h, why);
  }
  return take_hash(theirs_, mine_, h, "this side reached", why);
}

}  // namespace net
