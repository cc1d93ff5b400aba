// SPDX-License-Identifier: GPL-2.0-or-later
// A watcher's game: the room's log played as one PC whose two keyboards are both far
// away. The keys of both players go into the key buffer at the same waits and in the
// same order as on the players' own PCs (net/lockstep.h's take_due_keys); a wait ends
// only when both have promised past it, or when the player it waits for is gone and
// the other plays on alone. A watcher that is behind catches up with no waits at all,
// then follows at pace. Pure policy over plain records: no socket, no clock, no thread.
// The network game's glue (net_game) calls it under its lock; the tests call it directly.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "net/lockstep.h"
#include "net/messages.h"

namespace net {

// A watcher at pace that finds the players' promises this far ahead of its wait's end
// (it lost time: a slow machine, a burst of the log that came late) catches up again.
constexpr std::uint32_t catch_up_behind_ms = 1000;
// A watcher catching up that finds no more in the log has caught up once the promises
// have grown no faster than twice the wall clock over this long: the log's burst is in,
// what comes now comes at the players' pace.
constexpr std::uint64_t catch_up_settle_ms = 40;
// A watcher at pace falls behind by every stall of its own machine (a late wake-up is
// forgotten, never made up, as at one PC). More than the input delay and this behind
// the promises, its waits sleep half their time until it is close again: it makes up
// the lag while still showing the match, rather than jump at catch_up_behind_ms.
constexpr std::uint32_t follow_closer_ms = 250;

class watch {
 public:
  // --- The play log (the keys' filter follows it, as on the players' PCs) ---
  void match_begins() { in_match_ = true; }
  void match_ends() { in_match_ = false; }

  // --- The room's log ---
  // A player's INPUT, already read by the checked reader and its stream checker. False
  // with a reason when it breaks the order of promises.
  bool take_input(seat from, const input& in, std::string& why);
  // The player said BYE or the server gave it up. The first to go stops counting (the
  // other plays on alone); the last one's promise is where the match ends for a watcher.
  void player_gone(seat s);
  // Both players are gone: nothing more will come.
  bool players_gone() const { return gone_[0] && gone_[1]; }

  // --- Waits ---
  // A wait of the game ending at `end_ms` begins: a watcher at pace that is far behind
  // the promises catches up again.
  void wait_begins(std::uint32_t end_ms);
  // Both players have promised up to `end_ms` (the one that is gone not counted).
  bool may_end(std::uint32_t end_ms) const;
  // The wait ended at `end_ms` (may_end was true): the keys due, in order.
  std::vector<key_code> wait_ends(std::uint32_t end_ms);
  std::uint32_t game_time() const { return done_ms_; }
  // How far the players' promises reach (UINT32_MAX: no limit).
  std::uint32_t covered() const;

  // --- Catching up ---
  // Waits end at once while true (it is at the start, from the log's start).
  bool catching_up() const { return fast_; }
  // At pace: whether the wait ending at `end_ms` sleeps half its time, the watcher being
  // far enough behind the promises (the match's input delay given).
  bool hurries(std::uint32_t end_ms, std::uint32_t input_delay_ms) const;
  // A wait found no more promised, at `wall_ms` (any monotonic milliseconds): once the
  // promises come at the players' pace, from here on at pace. True when it was so now.
  bool stalled(std::uint64_t wall_ms);

  // --- Hashes ---
  // A player's hash of a point, and this game's own: false with a one-line reason when
  // this game differs from the players' at a point both hashed.
  bool players_hash(const hash& h, std::string& why);
  bool own_hash(const hash& h, std::string& why);

 private:
  struct player {
    std::deque<timed_key> due;
    std::uint32_t upto = 0;
    bool any = false;
  };
  using point_key = std::pair<std::uint32_t, std::uint32_t>;  // (match, tick)

  player seats_[2];
  bool gone_[2] = {false, false};
  int first_gone_ = -1;  // the seat that went first, which no wait waits for
  std::uint32_t done_ms_ = 0;
  bool in_match_ = false;
  bool fast_ = true;
  bool measuring_ = false;  // a stall while catching up: the promises' growth since
  std::uint64_t stall_wall_ms_ = 0;
  std::uint32_t stall_covered_ = 0;
  std::map<point_key, hash> theirs_, mine_;
};

}  // namespace net
