// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/kept_choices.h"

namespace pc {
namespace {

// Passes menu and window changes on to the two callbacks in keeper, leaving out a report that
// repeats the one before. keep_choices_with sets up both directions and has to run first: until
// then recall_choices returns false and reports are dropped.
choice_keeper keeper;
bool have_recalled = false;
kept_choices recalled;
kept_choices last_kept;
bool kept_once = false;
kept_window last_window;

bool same(const kept_choices& a, const kept_choices& b) {
  for (int i = 0; i < kept_choice_count; ++i)
    if (a.values[i] != b.values[i]) return false;
  return true;
}

}  // namespace

void keep_choices_with(const choice_keeper& k, const kept_choices* r) {
  keeper = k;
  have_recalled = r != nullptr;
  if (r) recalled = *r;
}

bool recall_choices(kept_choices& out) {
  if (!have_recalled) return false;
  out = recalled;
  return true;
}

void keep_choices(const kept_choices& now) {
  // Without kept_once, a first report of all zeros would equal the untouched last_kept and be
  // lost.
  if (!keeper.choices_changed || (kept_once && same(now, last_kept))) return;
  last_kept = now;
  kept_once = true;
  keeper.choices_changed(now);
}

void keep_window(const kept_window& now) {
  if (!keeper.window_changed) return;
  if (now.width == last_window.width && now.height == last_window.height && now.fullscreen == last_window.fullscreen)
    return;
  last_window = now;
  keeper.window_changed(now);
}

}  // namespace pc
