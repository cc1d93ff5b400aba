// SPDX-License-Identifier: GPL-2.0-or-later
// Keys of one's own: a player's steering key moved to another key of the keyboard. Set
// by main from sk.conf before the game starts (the game never knows: its menu still
// names its own keys); read by every host's keys through labelled_key (pc_keys.h).
// A bound key types the game's own key, with the modifiers as that key would; the own
// key moved away types nothing in a match, and itself elsewhere (so that the question's
// "a" is still an "a").
#pragma once

namespace pc {

// The game's eight steering keys: green's Q A X C and blue's arrows.
enum class steering_key { green_up, green_down, green_left, green_right, blue_up, blue_down, blue_left, blue_right };
constexpr int steering_key_count = 8;

// Where each steering key is: a key place (USB HID usage, as pc/pc_keys.h), by label;
// 0 for the game's own key.
struct key_binding_table {
  int place[steering_key_count] = {};
};

// The game's own key of `key` (its place).
int own_place(steering_key key);

void bind_keys(const key_binding_table& table);

namespace detail {
// The place a key at labelled place `place` types, with the bindings in force: the own
// key's place for a bound key, 0 for an own key moved away while `in_match`, else `place`.
int bound_place(int place, bool in_match);
}  // namespace detail

}  // namespace pc
