// SPDX-License-Identifier: GPL-2.0-or-later
// The tap's dispatch: each answer goes to the player, or through the live host and on
// to the recorder; and the matches as the game reports them.
#include "replay/tap.h"

#include "replay/parts.h"
#include "replay/session.h"
#include "replay/state_hash.h"

namespace pc::replay {
namespace {

progress now;
match_observer watcher;

end_reason reason_of(pc::tap::program_end how) {
  switch (how) {
    case pc::tap::program_end::ctrl_break: return end_reason::ctrl_break;
    case pc::tap::program_end::signal: return end_reason::signal;
    case pc::tap::program_end::window_closed: return end_reason::window_closed;
    case pc::tap::program_end::exit: break;
  }
  return end_reason::exit;
}

void program_ends_at_tap(pc::tap::program_end how) { program_ends(reason_of(how)); }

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

const progress& where() { return now; }

void reset() {
  part::recorder_reset();
  part::player_reset();
  now = progress{};
  ::replay::forget_last_tick();
  watcher = match_observer{};
}

namespace {

constexpr pc::tap::hooks at_tap{kbhit,      getch,      clock,      display_opened, match_begins, round_begins,
                                tick_ends,  match_ends, program_ends_at_tap, reset};
// Any program that holds this file (it uses replay) is recorded or played from the start.
[[maybe_unused]] const bool attached_at_start = (attach(), true);

}  // namespace

void attach() { pc::tap::install(&at_tap); }

}  // namespace pc::replay
