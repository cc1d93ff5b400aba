// SPDX-License-Identifier: GPL-2.0-or-later
// The pause holds the game's thread inside the event handling that saw the key, so it
// stops wherever the game waited (a delay, kbhit, getch) and goes on from there.
#include "hosts/sdl/pause.h"

#include "hosts/sdl/audio_output.h"
#include "hosts/sdl/keys.h"
#include "hosts/sdl/network_play.h"
#include "hosts/sdl/services.h"
#include "hosts/sdl/terminal.h"
#include "hosts/sdl/window.h"

namespace pc::sdl {
namespace {

// While paused the window is looked after at least this often.
constexpr int paused_wait_ms = 100;
constexpr std::uint8_t ctrl_c_byte = 3;

bool paused = false;
std::uint64_t* moved_deadline = nullptr;

// In a network game the pause is both sides': asked for here it is asked of the other,
// and it ends when either side ends it.
void hold_game(bool asked_here) {
  paused = true;
  if (asked_here) network_paused_here(true);
  input().repeat.held = false;  // a key held into the pause does not repeat in it
  pc::detail::speaker_hold(true);
  const std::uint64_t began = now_us();
  while (paused && !input().window_closed && !input().break_pending) {
    if (take_sigint()) {
      // Ctrl+C on the terminal: a break, as kbhit would take it.
      input().break_pending = true;
      key_push(input().keys, key_code{false, ctrl_c_byte});
      break;
    }
    window_watch_until(now_us() + paused_wait_ms * 1000u);
    terminal_attend();  // a stop and fg meanwhile: the terminal taken back at once
    if (network_on() && !network_paused_there()) paused = false;  // the other side went on
  }
  paused = false;
  network_paused_here(false);
  if (moved_deadline) *moved_deadline += now_us() - began;
  pc::detail::speaker_hold(false);
}

}  // namespace

pause_key pause_key_kind(SDL_Scancode place, std::uint16_t mod, bool is_paused) {
  // AltGr (SDL's own place, no USB usage) is a modifier like the others.
  if (place == SDL_SCANCODE_MODE) return pause_key::none;
  return pc::detail::pause_key_kind(static_cast<int>(place), pc_modifiers(mod), is_paused);
}

bool pause_takes(const SDL_Event& e) {
  if (e.type != SDL_KEYDOWN || e.key.repeat) return false;
  // A watcher follows the players: a pause of its own would leave it behind them.
  if (network_watching()) return false;
  switch (pause_key_kind(e.key.keysym.scancode, e.key.keysym.mod, paused)) {
    case pause_key::start: hold_game(true); return true;
    case pause_key::swallow: return true;
    case pause_key::end: paused = false; return true;
    case pause_key::end_and_pass: paused = false; return false;
    case pause_key::none: return false;
  }
  return false;
}

void hold_for_other_side() {
  if (!paused) hold_game(false);
}

bool pause_ends_with_key() {
  if (!paused) return false;
  paused = false;
  return true;
}

pause_moves_deadline::pause_moves_deadline(std::uint64_t& deadline) : previous_(moved_deadline) {
  moved_deadline = &deadline;
}

pause_moves_deadline::~pause_moves_deadline() { moved_deadline = previous_; }

}  // namespace pc::sdl
