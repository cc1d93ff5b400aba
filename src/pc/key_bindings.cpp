// SPDX-License-Identifier: GPL-2.0-or-later
#include "pc/key_bindings.h"

#include "pc/pc_keys.h"

namespace pc {
namespace {

namespace usage = pc::detail::usage;

constexpr int letter(char c) { return usage::a + (c - 'a'); }

// Indexed by steering_key cast to int, so the order must follow that enum.
constexpr int own_places[steering_key_count] = {letter('q'), letter('a'), letter('x'), letter('c'),
                                                usage::up,   usage::down, usage::left, usage::right};

key_binding_table bindings;

}  // namespace

int own_place(steering_key key) { return own_places[static_cast<int>(key)]; }

void bind_keys(const key_binding_table& table) { bindings = table; }

namespace detail {

int bound_place(int place, bool in_match) {
  // Bound keys are looked up before own keys, so two keys can trade places: with green_up on A and
  // green_down on Q, pressing A gives Q here and never reaches the loop below, which would give 0
  // in a match.
  for (int k = 0; k < steering_key_count; ++k)
    if (bindings.place[k] != 0 && bindings.place[k] == place) return own_places[k];
  for (int k = 0; k < steering_key_count; ++k)
    if (bindings.place[k] != 0 && own_places[k] == place) return in_match ? 0 : place;
  return place;
}

}  // namespace detail
}  // namespace pc
