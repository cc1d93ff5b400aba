// SPDX-License-Identifier: GPL-2.0-or-later
// The program in the page: the other player met first when opened as ?host or
// ?join=CODE (net/net_game.h; the play log's matches and ticks then drive the keys'
// mapping and the state hashes), then the session (the player's own settings, a
// recording made or played), the game, and its end.
#include "hosts/web/backend_state.h"
#include "hosts/web/network_play.h"
#include "net/net_game.h"
#include "replay/session.h"
#include "replay/state_hash.h"
#include "shell/flow.h"

namespace {

void follow_the_matches() {
  ::replay::hash_every_tick(true);
  ::replay::observe({
      [](const pc::match_settings&) { net::match_begins(); },
      [] {
        const ::replay::progress& p = ::replay::where();
        net::tick_ends(static_cast<std::uint32_t>(p.match_ticks), p.rounds);
      },
      [](int, int, std::uint64_t) { net::match_ends(); },
  });
}

}  // namespace

int main() {
  if (const int code = pc::web::start_network_play(); code != 0) pc::web::end_program(code);
  if (pc::web::network_on()) follow_the_matches();
  pc::web::session_begins();
  pc::web::end_program(sk::run_game());
}
