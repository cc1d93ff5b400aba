// SPDX-License-Identifier: GPL-2.0-or-later
#include "options/kept_state.h"

#include <charconv>

namespace options {
namespace {

// Turns the kept state into text and back, and works out where its file lives. A name's place in
// this table is its index in choices.values and its bit in found, so the order here must agree
// with the values' order. The writer leaves out what is not known, and the reader leaves the
// defaults for what is missing.
constexpr const char* choice_names[pc::kept_choice_count] = {"sound_on",    "arena_size",     "obstacle_level",
                                                             "speed_level", "slow_points_on", "control_mode"};

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The whole text must be the number. "12x" returns false but has already put 12 in out, so callers
// use out only after true.
bool number(std::string_view v, int& out) {
  const auto r = std::from_chars(v.data(), v.data() + v.size(), out);
  return r.ec == std::errc{} && r.ptr == v.data() + v.size();
}

}  // namespace

kept_state read_kept_state(std::string_view text) {
  kept_state k;
  int found = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // The heading kept_state_text writes has a '=' in it too; what stands before it matches no
    // name, so it is passed over.
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view name = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
    int n = 0;
    for (int i = 0; i < pc::kept_choice_count; ++i) {
      // The range is that of int16_t, tested before the cast: 40000 is skipped and its bit stays
      // unset.
      if (name == choice_names[i] && number(value, n) && n >= -32768 && n <= 32767) {
        k.choices.values[i] = static_cast<std::int16_t>(n);
        // A bit for a name, not a count, so a name given twice cannot stand in for a missing one.
        found |= 1 << i;
      }
    }
    if (name == "window") {
      const auto x = value.find('x');
      int w = 0, h = 0;
      // Both halves must pass before either is stored: "640x" changes nothing.
      if (x != std::string_view::npos && number(value.substr(0, x), w) && number(value.substr(x + 1), h) && w > 0 &&
          h > 0 && w <= 65535 && h <= 65535) {
        k.window.width = w;
        k.window.height = h;
      }
    } else if (name == "fullscreen") {
      if (value == "yes") k.window.fullscreen = 1;
      if (value == "no") k.window.fullscreen = 0;
    }
  }
  // With six choices the full mask is 63; five read lines leave this false.
  k.has_choices = found == (1 << pc::kept_choice_count) - 1;
  return k;
}

std::string kept_state_text(const kept_state& k) {
  std::string s = "# Kept by STEZKOVKA+ for its next start (remember = yes in sk.conf).\n";
  if (k.has_choices)
    for (int i = 0; i < pc::kept_choice_count; ++i)
      s += std::string(choice_names[i]) + " = " + std::to_string(k.choices.values[i]) + "\n";
  if (k.window.width > 0 && k.window.height > 0)
    s += "window = " + std::to_string(k.window.width) + "x" + std::to_string(k.window.height) + "\n";
  if (k.window.fullscreen >= 0) s += std::string("fullscreen = ") + (k.window.fullscreen ? "yes" : "no") + "\n";
  return s;
}

std::string kept_state_path(const char* xdg_state_home, const char* home) {
  // A relative or empty XDG_STATE_HOME falls through to HOME, as an unset one does.
  if (xdg_state_home && xdg_state_home[0] == '/') return std::string(xdg_state_home) + "/stezkovka/kept";
  if (home && home[0] != '\0') return std::string(home) + "/.local/state/stezkovka/kept";
  return {};
}

}  // namespace options
