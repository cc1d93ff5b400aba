// SPDX-License-Identifier: GPL-2.0-or-later
// Input hint: what the keys the game reads next are for. The menu, the match's tick loop
// and the question "Navrat do OS ?" say so when they begin; the screen flow says
// `elsewhere` for the screens between. A hint only: it changes no rule, text or key of
// the game. A host uses it where a device has fewer buttons than the keyboard has keys
// (a pad's south button is Enter in the menu and "a" at the question).
#pragma once

namespace pc {

enum class input_for { elsewhere, menu, question, match };

void hint_input(input_for what);

}  // namespace pc
