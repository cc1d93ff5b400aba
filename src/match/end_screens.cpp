// SPDX-License-Identifier: GPL-2.0-or-later
// The crash message between rounds and the winner's screen at the end of a match.
#include "match/end_screens.h"

#include "pc/graphics.h"
#include "pc/timing.h"
#include "rules/layout.h"
#include "sound/tones.h"
#include "rules/texts.h"

namespace sk {

namespace {

constexpr std::uint16_t crash_message_ms = 1500;
constexpr std::uint16_t pause_before_winner_ms = 1000;
constexpr std::uint16_t winner_screen_ms = 2000;

// Light, medium and dark shade 27 times: 81 cells, the last one beyond the right edge.
constexpr char band[] =
    "\xb0\xb1\xb2\xb0\xb1\xb2\xb0\xb1\xb2\xb0\xb1\xb2\xb0\xb1\xb2\xb0\xb1\xb2\xb0\xb1\xb2"
    "\xb0\xb1\xb2\xb0\xb1\xb2\xb0\xb1\xb2\xb0\xb1\xb2\xb0\xb1\xb2\xb0\xb1\xb2\xb0\xb1\xb2"
    "\xb0\xb1\xb2\xb0\xb1\xb2\xb0\xb1\xb2\xb0\xb1\xb2\xb0\xb1\xb2\xb0\xb1\xb2\xb0\xb1\xb2"
    "\xb0\xb1\xb2\xb0\xb1\xb2\xb0\xb1\xb2\xb0\xb1\xb2\xb0\xb1\xb2\xb0\xb1\xb2";
static_assert(sizeof(band) == 81 + 1);

std::int16_t ux(int n) { return static_cast<std::int16_t>(n * unit_x); }
std::int16_t uy(int n) { return static_cast<std::int16_t>(n * unit_y); }

void draw_band(int first_row_units, int second_row_units) {
  pc::setcolor(14);
  pc::settextstyle(0, 0, 1);
  pc::outtextxy(0, uy(first_row_units), band);
  pc::outtextxy(0, uy(second_row_units), band);
}

}  // namespace

void show_crash_message(player_id crashed) {
  pc::cleardevice();
  pc::settextstyle(0, 0, 1);
  // The message names the player who crashed, never the one who scored.
  if (crashed == player_id::green) {
    pc::setcolor(green_colour);
    pc::outtextxy(ux(39), uy(58), texts().green_crashed);
  } else {
    pc::setcolor(blue_colour);
    pc::outtextxy(ux(39), uy(58), texts().blue_crashed);
  }
  pc::delay(crash_message_ms);
}

void show_match_winner(const game_settings& settings, player_id winner) {
  // The new round's arena, with the final score, stays still for this pause.
  pc::delay(pause_before_winner_ms);
  if (settings.sound_on == 1) zvuk2();
  pc::cleardevice();
  draw_band(43, 45);
  pc::settextstyle(0, 0, 3);
  if (winner == player_id::green) {
    pc::setcolor(green_colour);
    pc::outtextxy(ux(16), uy(50), texts().green_won);
  } else {
    pc::setcolor(blue_colour);
    pc::outtextxy(ux(17), uy(50), texts().blue_won);
  }
  draw_band(58, 60);
  pc::delay(winner_screen_ms);
}

}  // namespace sk
