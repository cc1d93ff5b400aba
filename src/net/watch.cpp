// SPDX-License-Identifier: GPL-2.0-or-later
#include "net/watch.h"

#include <algorithm>
#include <limits>

namespace net {
namespace {

// Follows both players' logs: take_input queues their keys and raises their promises, covered
// folds the promises into one limit, may_end holds a wait against it, and wait_ends hands out the
// keys due and moves done_ms_ on. fast_ tells catching up from playing at pace: stalled clears it
// and wait_begins sets it again. Hashes go a separate way, paired by match and tick in two maps,
// whichever side comes first.
constexpr std::uint32_t unlimited = std::numeric_limits<std::uint32_t>::max();
// Own hashes not yet matched by a player's: the players hash no more once one plays on
// alone, so the oldest are let go beyond this many.
constexpr std::size_t most_unmatched_hashes = 64;

int index_of(seat s) { return s == seat::guest ? 1 : 0; }

// a has to be this game's hash and b the players', since the text says "here" for a and "there"
// for b.
bool same_point(const hash& a, const hash& b, std::string& why) {
  if (a.at_ms == b.at_ms && a.round == b.round && a.value == b.value) return true;
  why = "this watcher's game differs from the players' at match " + std::to_string(a.match) + ", tick " +
        std::to_string(a.tick) + " (here round " + std::to_string(a.round) + " at " + std::to_string(a.at_ms) +
        " ms, there round " + std::to_string(b.round) + " at " + std::to_string(b.at_ms) + " ms)";
  return false;
}

}  // namespace

bool watch::take_input(seat from, const input& in, std::string& why) {
  if (from == seat::watcher) {
    why = "a player's message with a watcher's seat";
    return false;
  }
  player& p = seats_[index_of(from)];
  if (gone_[index_of(from)]) return true;  // nothing after it went counts, as on the other's PC
  // Tested before anything is queued, so a refused INPUT leaves the keys and the promise as they
  // were.
  if (!input_in_order(in, p.any, p.upto, done_ms_, why)) return false;
  for (std::size_t i = 0; i < in.count; ++i)
    p.due.push_back(timed_key{in.keys[i].at_ms, key_code{in.keys[i].extended, in.keys[i].value}});
  p.upto = in.upto_ms;
  p.any = true;
  return true;
}

void watch::player_gone(seat s) {
  if (s == seat::watcher) return;
  const int i = index_of(s);
  if (gone_[i]) return;
  gone_[i] = true;
  // Set once: when both are gone, the second one's promise still bounds covered.
  if (first_gone_ < 0) first_gone_ = i;
}

// Promises of 900 and 700 give 700; once the seat with 700 goes first, 900. A counted player with
// no INPUT yet holds the result at 0.
std::uint32_t watch::covered() const {
  std::uint32_t c = unlimited;
  for (int i = 0; i < 2; ++i) {
    if (i == first_gone_) continue;
    c = std::min(c, seats_[i].any ? seats_[i].upto : 0u);
  }
  return c;
}

void watch::wait_begins(std::uint32_t end_ms) {
  const std::uint32_t c = covered();
  // c >= end_ms comes before the subtraction, which is unsigned and would wrap. A wait ending at
  // 5000 with promises to 6000 turns fast_ on; with 5999 it does not.
  if (!fast_ && c != unlimited && c >= end_ms && c - end_ms >= catch_up_behind_ms) {
    fast_ = true;
    measuring_ = false;
  }
}

bool watch::hurries(std::uint32_t end_ms, std::uint32_t input_delay_ms) const {
  const std::uint32_t c = covered();
  // With an input delay of 100 the lead must be over 350 ms: 351 hurries, 350 does not.
  return !fast_ && c != unlimited && c > end_ms && c - end_ms > input_delay_ms + follow_closer_ms;
}

bool watch::stalled(std::uint64_t wall_ms) {
  if (!fast_) return false;
  const std::uint32_t c = covered();
  // The first stall, or a clock reading below the mark, only sets the mark, so the subtraction
  // below cannot wrap.
  if (!measuring_ || wall_ms < stall_wall_ms_) {
    measuring_ = true;
    stall_wall_ms_ = wall_ms;
    stall_covered_ = c;
    return false;
  }
  const std::uint64_t passed = wall_ms - stall_wall_ms_;
  // The mark stays in place, so several short stalls add up to the settling time.
  if (passed < catch_up_settle_ms) return false;
  const std::uint64_t grown = c >= stall_covered_ ? c - stall_covered_ : 0;
  // Over 40 ms, a growth of 80 ms ends the catching up; 81 ms counts as a burst still coming in.
  if (grown <= 2 * passed) {
    fast_ = false;
    measuring_ = false;
    return true;
  }
  stall_wall_ms_ = wall_ms;  // the burst goes on: measured afresh
  stall_covered_ = c;
  return false;
}

bool watch::may_end(std::uint32_t end_ms) const { return end_ms <= done_ms_ || covered() >= end_ms; }

std::vector<key_code> watch::wait_ends(std::uint32_t end_ms) {
  std::vector<key_code> due = take_due_keys(seats_[0].due, seats_[1].due, end_ms, in_match_);
  // max keeps the game time from going back if a wait ends earlier than one before it.
  done_ms_ = std::max(done_ms_, end_ms);
  return due;
}

bool watch::players_hash(const hash& h, std::string& why) {
  const point_key point{h.match, h.tick};
  if (const auto it = mine_.find(point); it != mine_.end()) {
    // Copied first, because the erase makes the iterator invalid.
    const hash own = it->second;
    mine_.erase(it);
    return same_point(own, h, why);
  }
  // The other player's hash of a point already compared, or one this game has not reached.
  if (h.at_ms >= done_ms_) theirs_.emplace(point, h);
  return true;
}

bool watch::own_hash(const hash& h, std::string& why) {
  const point_key point{h.match, h.tick};
  // Points this game went past are compared or never will be.
  std::erase_if(theirs_, [&](const auto& entry) { return entry.second.at_ms < h.at_ms && entry.first != point; });
  if (const auto it = theirs_.find(point); it != theirs_.end()) {
    const hash players = it->second;
    theirs_.erase(it);
    return same_point(h, players, why);
  }
  // The map is ordered by match, then tick, so begin() below is the earliest point; a 65th entry
  // pushes it out.
  mine_[point] = h;
  while (mine_.size() > most_unmatched_hashes) mine_.erase(mine_.begin());
  return true;
}

}  // namespace net
