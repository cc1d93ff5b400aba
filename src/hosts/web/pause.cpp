// SPDX-License-Identifier: GPL-2.0-or-later
// The Pause key in the page, as in the window: the game stops in whatever wait it was
// in (a delay, a getch), the speaker falls silent and no time passes for the game until
// the next key, which is swallowed. The page goes on meanwhile: it paints, goes full
// screen, and a hidden page pauses itself. Every game wait goes through wait_for here.
#include <emscripten.h>

#include "hosts/web/backend_state.h"
#include "hosts/web/net_js.h"
#include "hosts/web/network_play.h"
#include "hosts/web/page_js.h"

namespace pc::web {
namespace {

bool paused = false;

}  // namespace

bool pause_on() { return paused; }

void pause_start(bool page_hidden) {
  if (paused) return;
  paused = true;
  keyboard().repeat.held = false;  // a key held into the pause does not repeat in it
  speaker_hold(true);
  sk_js_paused(1, page_hidden ? 1 : 0);
  network_paused_here(true);  // in a network game the pause is both sides'
}

void pause_end() {
  if (!paused) return;
  paused = false;
  speaker_hold(false);
  sk_js_paused(0, 0);
  network_paused_here(false);
}

double wait_for(double deadline_ms, int until_key) {
  sk_js_wait(deadline_ms, until_key);
  if (!paused) return 0.0;
  const double began = now_ms();
  while (paused) {
    sk_js_wait(-1.0, 1 | sk_wait_network);
    if (network_on() && !network_paused_there()) pause_end();  // the other side went on
  }
  return now_ms() - began;
}

}  // namespace pc::web

extern "C" {

// The page's pause button, and its own pause when it is hidden (`hidden`). A press of
// the button while paused is the key that ends the pause.
EMSCRIPTEN_KEEPALIVE void sk_web_pause(int hidden) {
  if (pc::web::network_watching()) return;  // a watcher follows the players' pause only
  if (hidden) {
    pc::web::pause_start(true);
  } else if (pc::web::pause_on()) {
    pc::web::pause_end();
  } else {
    pc::web::pause_start(false);
  }
}

}  // extern "C"
