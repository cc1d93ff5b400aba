// SPDX-License-Identifier: GPL-2.0-or-later
// The last input hint, the same on every host.
#include "pc/input_hint_state.h"

namespace pc {
namespace {
input_for current = input_for::elsewhere;
}  // namespace

void hint_input(input_for what) { current = what; }

namespace detail {
input_for input_hinted() { return current; }
}  // namespace detail

}  // namespace pc
