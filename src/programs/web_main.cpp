// SPDX-License-Identifier: GPL-2.0-or-later
// The program in the page: the session (the player's own settings, a recording made or
// played), the game, and then its end.
#include "hosts/web/backend_state.h"
#include "shell/flow.h"

int main() {
  pc::web::session_begins();
  pc::web::end_program(sk::run_game());
}
