// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/tap_point.h"

#include "pc/play_log.h"

namespace pc::tap {
namespace {

// Set before the game runs and never again, so a signal handler may read it.
const hooks* installed = nullptr;
constexpr std::uint64_t us_per_ms = 1000;

}  // namespace

// Keeps the pointer, not a copy. A null `h` puts every call below back to its uninstalled default.
// The entries themselves are called without a null test, so each one must be set.
void install(const hooks* h) { installed = h; }

// The live functions are handed on uncalled, so the hook decides whether the real keyboard is
// read.
int kbhit(const live_keyboard& live) { return installed ? installed->kbhit(live) : live.kbhit(); }

int getch(const live_keyboard& live) { return installed ? installed->getch(live) : live.getch(); }

long clock(long (*live)()) { return installed ? installed->clock(live) : live(); }

void display_opened(bool ok, int width, int height, int max_colour) {
  if (installed) installed->display_opened(ok, width, height, max_colour);
}

// Adds only a pointer test and an indirect call, so it is as async-signal-safe as the hook behind
// it.
void program_ends(program_end how) {
  if (installed) installed->program_ends(how);
}

void reset() {
  if (installed) installed->reset();
}

void wait_begins(std::uint64_t (*now_ms)()) {
  if (installed) installed->wait_begins(now_ms);
}
void wait_ends() {
  if (installed) installed->wait_ends();
}
void break_begins() {
  if (installed) installed->break_begins();
}
int exit_status_at_close() { return installed ? installed->exit_status_at_close() : 0; }
// The cast widens `ms` before multiplying: 250 gives 250000, and the largest, 65535, gives
// 65535000.
std::uint64_t wait_us(std::uint16_t ms) {
  return installed ? installed->wait_us(ms) : static_cast<std::uint64_t>(ms) * us_per_ms;
}
bool tones_heard() { return installed ? installed->tones_heard() : true; }
bool playing_unseen() { return installed ? installed->playing_unseen() : false; }

}  // namespace pc::tap

namespace pc {

void match_begins(const match_settings& settings) {
  // `installed` has internal linkage, so these pc functions can reach it only from this source
  // file.
  if (tap::installed) tap::installed->match_begins(settings);
}
void round_begins() {
  if (tap::installed) tap::installed->round_begins();
}
void tick_ends(const sk::match_state& match) {
  if (tap::installed) tap::installed->tick_ends(match);
}
void match_ends(int green_score, int blue_score) {
  if (tap::installed) tap::installed->match_ends(green_score, blue_score);
}

}  // namespace pc
