// SPDX-License-Identifier: GPL-2.0-or-later
// What the game last hinted its next keys are for (pc/input_hint.h): read by the
// hosts' pads when a button is pressed.
#pragma once

#include "pc/input_hint.h"

namespace pc::detail {

input_for input_hinted();

}  // namespace pc::detail
