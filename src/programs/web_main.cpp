// SPDX-License-Identifier: GPL-2.0-or-later
// The program in the page: the game, and then its end. The page has no command line and
// no settings file: every start begins with the defaults, as the game always did.
#include "hosts/web/backend_state.h"
#include "shell/flow.h"

int main() { pc::web::end_program(sk::run_game()); }
