// SPDX-License-Identifier: GPL-2.0-or-later
#include "options/own_way.h"

#include "pc/pc_keys.h"
#include "rules/texts.h"

namespace options {
namespace {

// Turns a name and its text value into a change of own_way, or into a one-line message that leaves
// own_way as it was. The command line and sk.conf share set_language, which writes its message
// without dashes so that the command line can add them. A steering key goes through bind: the
// label becomes a place, and a place other than the key's own is tested against the game's keys
// and the other steering keys before it is stored.
bool set_language(std::string_view value, own_way& way, std::string& error) {
  if (!sk::texts_of_language(value)) {
    error = "language is one of " + std::string(sk::language_codes()) + ", not '" + std::string(value) + "'";
    return false;
  }
  way.language = std::string(value);
  return true;
}

struct named_steering_key {
  const char* name;  // in sk.conf
  const char* said;  // in a warning
};
// Indexed by the number of a pc::steering_key, so the rows must keep that enum's order; a swapped
// pair would move the wrong key.
constexpr named_steering_key steering_names[pc::steering_key_count] = {
    {"green_up", "green up"}, {"green_down", "green down"}, {"green_left", "green left"},
    {"green_right", "green right"}, {"blue_up", "blue up"}, {"blue_down", "blue down"},
    {"blue_left", "blue left"}, {"blue_right", "blue right"}};

namespace usage = pc::detail::usage;

// A key of sk.conf: its place, or 0 for none the game knows.
int place_of_key(std::string_view v) {
  if (v.size() == 1) {
    const char c = v[0];
    if (c >= 'a' && c <= 'z') return usage::a + (c - 'a');
    // A capital gives the same place as its small letter: w and W are both usage::a + 22.
    if (c >= 'A' && c <= 'Z') return usage::a + (c - 'A');
    if (c == '0') return usage::digit_0;
    if (c >= '1' && c <= '9') return usage::digit_1 + (c - '1');
    return 0;
  }
  // Escape, enter and space are known here although kept_for_the_game turns them down, so the
  // warning can give the real reason.
  struct named { const char* name; int place; };
  constexpr named names[] = {{"up", usage::up},         {"down", usage::down},   {"left", usage::left},
                             {"right", usage::right},   {"escape", usage::escape}, {"enter", usage::enter},
                             {"space", usage::space}};
  for (const named& n : names)
    if (v == n.name) return n.place;
  return 0;
}

// Why the game cannot give `place` to a steering key: null when it can.
const char* kept_for_the_game(int place) {
  if (place == usage::escape || place == usage::enter || place == usage::space) return "is the game's own key";
  // The end is exclusive: 1 to 5 are kept, and 6 can steer.
  if (place >= usage::digit_1 && place < usage::digit_1 + 5) return "steps the menu's settings";
  if (place == usage::a + ('a' - 'a') || place == usage::a + ('n' - 'a')) return "answers the question";
  return nullptr;
}

// The place steering key k is at now.
int current_place(const pc::key_binding_table& t, int k) {
  return t.place[k] != 0 ? t.place[k] : pc::own_place(static_cast<pc::steering_key>(k));
}

void bind(int k, std::string_view value, own_way& way, std::string& warning) {
  const std::string said = std::string(steering_names[k].name) + " = " + std::string(value) + ": ";
  const int place = place_of_key(value);
  if (place == 0) {
    warning = said + "a key is a letter, a digit, or up, down, left or right";
    return;
  }
  const int own = pc::own_place(static_cast<pc::steering_key>(k));
  if (place != own) {
    if (const char* why = kept_for_the_game(place)) {
      warning = said + std::string(value) + " " + why + ", it cannot steer";
      return;
    }
    // Unmoved keys count at their own places, so the order of settings matters: a place is free
    // only after the key on it has moved.
    for (int other = 0; other < pc::steering_key_count; ++other) {
      if (other != k && current_place(way.keys, other) == place) {
        warning = said + std::string(value) + " already steers " + steering_names[other].said;
        return;
      }
    }
  }
  // Zero marks a key as not moved, and current_place reads it that way.
  way.keys.place[k] = place == own ? 0 : place;
}

}  // namespace

bool is_own_way_option(std::string_view arg) { return arg == "--language"; }

bool apply_own_way_option(std::string_view arg, std::string_view value, own_way& way, std::string& error) {
  if (arg == "--language") {
    if (set_language(value, way, error)) return true;
    // The message now starts with "--language is one of".
    error = "--" + error;
    return false;
  }
  error = "unknown option '" + std::string(arg) + "'";
  return false;
}

bool apply_own_way_setting(std::string_view name, std::string_view value, own_way& way, std::string& warning) {
  // A good value writes no warning, so an earlier call's text would otherwise remain.
  warning.clear();
  if (name == "language") {
    set_language(value, way, warning);
    return true;
  }
  if (name == "remember") {
    if (value == "yes") way.remember = true;
    else if (value == "no") way.remember = false;
    else warning = "remember is yes or no, not '" + std::string(value) + "'";
    return true;
  }
  for (int k = 0; k < pc::steering_key_count; ++k) {
    if (name == steering_names[k].name) {
      bind(k, value, way, warning);
      return true;
    }
  }
  return false;
}

}  // namespace options
