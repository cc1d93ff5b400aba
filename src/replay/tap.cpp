// SPDX-License-Identifier: GPL-2.0-or-later
// The tap's dispatch: each answer goes to the player, or through the live host and on
// to the recorder; and the matches as the game reports them.
#include "replay/tap.h"

#include "replay/parts.h"
#include "replay/session.h"
#include "replay/state_hash.h"

namespace replay {
namespace {

// Routes what the game asks and reports to playback, recording or plain live running, with
// playback tested first. The match reports also advance the counters behind now, which state_now
// and the outcome read, so counters move before anything is passed on. A table of these functions
// is installed during static initialisation, and reset clears the shared state between runs.
progress& now = part::progress_now();
constexpr std::uint64_t us_per_ms = 1000;

// Pairs the records of the last finished tick with the screen as it is now; outside a match,
// rounds and ticks are given as 0.
state_info state_now(state_point point) {
  return state_info{point, now.matches, now.in_match ? now.rounds : 0, now.in_match ? now.match_ticks : 0,
                    ::replay::state_hash(::replay::last_tick_records())};
}
// The recorder asks the tap for the state, so that it needs no screen of its own.
const bool state_source_set = (part::set_state_source(state_now), true);

match_observer watcher;
int status_at_close = 0;
// The keyboard of the latest kbhit or getch, not owned, kept because wait_begins is handed none.
// It is null until the first such call and after reset.
const live_keyboard* last_live = nullptr;

// exit leaves the switch for the last return, which also catches values outside the enum.
end_reason reason_of(pc::tap::program_end how) {
  switch (how) {
    case pc::tap::program_end::ctrl_break: return end_reason::ctrl_break;
    case pc::tap::program_end::signal: return end_reason::signal;
    case pc::tap::program_end::window_closed: return end_reason::window_closed;
    case pc::tap::program_end::display_lost: return end_reason::display_lost;
    case pc::tap::program_end::exit: break;
  }
  return end_reason::exit;
}

void program_ends_at_tap(pc::tap::program_end how) { program_ends(reason_of(how)); }

}  // namespace

int kbhit(const live_keyboard& live) {
  last_live = &live;
  if (part::playing()) return part::play_kbhit(live);
  const int answer = live.kbhit();
  if (part::recording()) part::record_poll(answer, live.now_ms());
  return answer;
}

int getch(const live_keyboard& live) {
  last_live = &live;
  if (part::playing()) return part::play_getch(live);
  if (!part::recording()) return live.getch();
  const std::uint64_t start = live.now_ms();
  const int byte = live.getch();
  const std::uint64_t end = live.now_ms();
  // If the clock steps back, the wait counts as 0 instead of wrapping: 5000 to 5120 gives 120,
  // 5000 to 4990 gives 0.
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
  // A failed opening is passed on with zero sizes, whatever the caller gave.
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
  // With rounds at 0, the first round_begins of the match reports no finished round.
  now.rounds = 0;
  if (part::playing())
    part::play_match(settings);
  else if (part::recording())
    part::record_match(settings);
  if (watcher.begins) watcher.begins(settings);
}

void wait_begins(std::uint64_t (*now_ms)()) {
  part::record_wait_begins(now_ms);
  if (part::playing()) part::play_wait_begins(last_live);
}

void wait_ends() { part::record_wait_ends(); }

// Widened before multiplying: 20 ms gives 20000 us. During playback the player decides the length
// instead.
std::uint64_t wait_us(std::uint16_t ms) {
  if (part::playing()) return part::play_wait_us(ms);
  return static_cast<std::uint64_t>(ms) * us_per_ms;
}
bool tones_heard() { return !part::playing() || part::play_tones_heard(); }
bool playing_unseen() { return part::playing() && part::play_unseen(); }

// The state is hashed after every round, every so many ticks, and at the end.
void state_point_reached(state_point point) {
  if (part::playing())
    part::play_state(point);
  else if (part::recording())
    part::record_state(point);
}

void round_begins() {
  // A new round closes the one before, and is counted only afterwards, so the state carries the
  // finished round's number. In a match of three rounds this fires twice; match_ends reports the
  // third.
  if (now.in_match && now.rounds > 0) state_point_reached(state_point::round_end);
  ++now.rounds;
  ++now.all_rounds;
}

void tick_ends(const sk::match_state& match) {
  ++now.match_ticks;
  ++now.total_ticks;
  ::replay::note_tick_end(match);
  // Must follow note_tick_end, since state_now hashes the records kept there.
  if (now.match_ticks % state_every_ticks == 0) state_point_reached(state_point::ticks);
  if (watcher.tick) watcher.tick();
}

void match_ends(int green_score, int blue_score) {
  const outcome_info o{green_score, blue_score, now.match_ticks};
  // Seen before it is checked, so a playback that differs still shows what it played.
  if (watcher.ends) watcher.ends(green_score, blue_score, now.match_ticks);
  // in_match is still true here; cleared earlier, the last state would show 0 rounds and 0 ticks.
  state_point_reached(state_point::round_end);
  now.in_match = false;
  if (part::playing())
    part::play_outcome(o);
  else if (part::recording())
    part::record_outcome(o);
}

void program_ends(end_reason reason) {
  if (part::playing()) {
    // A playback hears only of a plain exit; other reasons are dropped, and the recorder is not
    // told.
    if (reason == end_reason::exit) part::play_program_ends();
    return;
  }
  part::record_program_ends(reason);
}

void break_begins() {
  if (part::recording()) part::record_break_begins();
}

void observe(match_observer observer) { watcher = std::move(observer); }

int exit_status_at_close() { return status_at_close; }
void set_exit_status_at_close(int status) { status_at_close = status; }

// Drops the observer too, so observe must be called again; the exit status and the installed hooks
// stay.
void reset() {
  part::recorder_reset();
  part::player_reset();
  part::progress_reset();
  last_live = nullptr;
  ::replay::forget_last_tick();
  watcher = match_observer{};
}

namespace {

// Filled by position: kbhit and getch have the same signature, so swapping them would still
// compile.
constexpr pc::tap::hooks at_tap{kbhit,        getch,        clock,        display_opened,
                                match_begins, round_begins, tick_ends,    match_ends,
                                program_ends_at_tap, reset, wait_begins, wait_ends,
                                break_begins, exit_status_at_close, wait_us, tones_heard, playing_unseen};
// Any program that holds this file (it uses replay) is recorded or played from the start.
[[maybe_unused]] const bool attached_at_start = (attach(), true);

}  // namespace

void attach() { pc::tap::install(&at_tap); }

}  // namespace replay
