// SPDX-License-Identifier: GPL-2.0-or-later
// The tap's dispatch: each answer goes to the player, or through the live backend and
// on to the recorder; and the matches as the game reports them.
#include "platform/common/replay_tap.h"

#include "platform/common/replay_parts.h"
#include "platform/common/replay_session.h"
#include "platform/play_log.h"
#include "replay/state_hash.h"

namespace pc::replay {
namespace {

// Routes each answer along one of three paths: from the player, from the live backend with a copy
// to the recorder, or from the live backend alone. Where both are asked, playing is tested before
// recording, so playback wins. The match calls also keep the counters in `now` and tell the
// watcher; match_begins must come first, as it clears the per-match counts that match_ends
// reports.
progress now;
match_observer watcher;

}  // namespace

int kbhit(const live_keyboard& live) {
  if (part::playing()) return part::play_kbhit(live);
  const int answer = live.kbhit();
  if (part::recording()) part::record_poll(answer);
  return answer;
}

int getch(const live_keyboard& live) {
  if (part::playing()) return part::play_getch(live);
  if (!part::recording()) return live.getch();
  const std::uint64_t start = live.now_ms();
  const int byte = live.getch();
  const std::uint64_t end = live.now_ms();
  // A clock that stepped back counts as no wait, since the unsigned difference would wrap to a
  // huge one. From 1000 to 1250 records 250.
  part::record_key(byte, end > start ? end - start : 0);
  return byte;
}

long clock(long (*live)()) {
  if (part::playing()) return part::play_clock();
  const long seconds = live();
  if (part::recording()) part::record_clock(seconds);
  return seconds;
}

void display_opened(bool ok, int width, int height, int max_colour) {
  // A failed opening is described with zeros, whatever sizes the caller passed.
  const display_info d{ok, ok ? width : 0, ok ? height : 0, ok ? max_colour : 0};
  if (part::playing())
    part::play_display(d);
  else if (part::recording())
    part::record_display(d);
}

void match_begins(const match_settings& settings) {
  ++now.matches;
  now.in_match = true;
  now.match_ticks = 0;
  now.rounds = 0;
  if (part::playing())
    part::play_match(settings);
  else if (part::recording())
    part::record_match(settings);
  if (watcher.begins) watcher.begins(settings);
}

void round_begins() { ++now.rounds; }

void tick_ends(const sk::match_state& match) {
  ++now.match_ticks;
  ++now.total_ticks;
  ::replay::note_tick_end(match);
  // Runs after the counters and the hash note, so an observer that calls where() finds this tick
  // counted.
  if (watcher.tick) watcher.tick();
}

void match_ends(int green_score, int blue_score) {
  now.in_match = false;
  const outcome_info o{green_score, blue_score, now.match_ticks};
  // Seen before it is checked, so a playback that differs still shows what it played.
  if (watcher.ends) watcher.ends(green_score, blue_score, now.match_ticks);
  if (part::playing())
    part::play_outcome(o);
  else if (part::recording())
    part::record_outcome(o);
}

void observe(match_observer observer) { watcher = std::move(observer); }

// A reference to the live counters, not a snapshot: copy it to keep the values past the next call.
const progress& where() { return now; }

void reset() {
  part::recorder_reset();
  part::player_reset();
  now = progress{};
  ::replay::forget_last_tick();
  // Drops the observer too, so observe() must be called again after a reset.
  watcher = match_observer{};
}

}  // namespace pc::replay

namespace pc {

void match_begins(const match_settings& settings) { replay::match_begins(settings); }
void round_begins() { replay::round_begins(); }
void tick_ends(const sk::match_state& match) { replay::tick_ends(match); }
void match_ends(int green_score, int blue_score) { replay::match_ends(green_score, blue_score); }

}  // namespace pc
