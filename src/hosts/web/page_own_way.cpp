// SPDX-License-Identifier: GPL-2.0-or-later
// The player's own way on the page: the page keeps its settings as the lines sk.conf
// has (language, the eight steering keys, remember), and they are read by sk.conf's own
// reader, with its rules and its refusals; each refused line is said on the page's bar.
#include <string>
#include <vector>

#include "hosts/web/backend_state.h"
#include "hosts/web/page_session_js.h"
#include "options/kept_state.h"
#include "options/options.h"
#include "pc/kept_choices.h"
#include "pc/key_bindings.h"
#include "rules/texts.h"

namespace pc::web {
namespace {

// The page's settings and what remember keeps are a few lines each.
constexpr int text_limit = 64 * 1024;

std::string take_text(page_input kind) {
  const int size = sk_js_take(static_cast<int>(kind), nullptr, 0);
  if (size <= 0 || size > text_limit) return {};
  std::string text(static_cast<std::size_t>(size), '\0');
  sk_js_take(static_cast<int>(kind), reinterpret_cast<std::uint8_t*>(text.data()), size);
  return text;
}

options::kept_state kept;

void choices_changed(const pc::kept_choices& c) {
  kept.choices = c;
  kept.has_choices = true;
  sk_js_keep(options::kept_state_text(kept).c_str());
}

}  // namespace

// Before the session's recording starts (which keeps the language) or its playback
// (which takes the recording's own language and needs none of the rest).
void own_way_begins(bool playing) {
  options::program_options o;
  for (const std::string& warning : options::read_settings_file(take_text(page_input::settings), "settings", o))
    sk_js_settings_said(warning.c_str());
  if (const sk::game_texts* texts = sk::texts_of_language(o.way.language)) sk::use_texts(*texts);
  if (playing) return;
  pc::bind_keys(o.way.keys);
  if (!o.way.remember) return;
  kept = options::read_kept_state(take_text(page_input::kept));
  pc::choice_keeper keeper;
  keeper.choices_changed = choices_changed;
  pc::keep_choices_with(keeper, kept.has_choices ? &kept.choices : nullptr);
}

}  // namespace pc::web
