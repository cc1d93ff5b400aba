// SPDX-License-Identifier: GPL-2.0-or-later
// Round set-up: the scoreboard, the per-round fields, the reseeding, the walls and the
// start positions. The walls are only pixels; nothing remembers where they are.
#include "match/round_setup.h"

#include "rules/heading.h"

#include <initializer_list>

#include "pc/console.h"
#include "pc/graphics.h"
#include "pc/random.h"
#include "rules/discard_waiting_keys.h"
#include "rules/layout.h"
#include "rules/texts.h"

namespace sk {

namespace {

constexpr int wall_thickness = 3;

std::int16_t ux(int n) { return static_cast<std::int16_t>(n * unit_x); }
std::int16_t uy(int n) { return static_cast<std::int16_t>(n * unit_y); }

void prepare_computer_player(player_state& player) {
  player.opening_turn_pending = 1;
  player.far_watch = 1;
  player.near_watch = 1;
  player.left_probe = 0;
}

}  // namespace

arena_rect arena_rect_for(std::int16_t arena_size) {
  switch (arena_size) {
    case 3: return {0, 0, max_x, uy(95)};
    case 2: return {ux(16), uy(25), ux(89), uy(70)};
    default: return {ux(25), uy(37), ux(81), uy(57)};
  }
}

void setup_round(match_state& match, const game_settings& settings) {
  // Keys typed in the menu or during the crash message must not steer or quit.
  discard_waiting_keys();
  draw_scoreboard(match, settings);
  reset_round_state(match, settings);
  pc::randomize();
  build_arena(match, settings);
}

void draw_scoreboard(const match_state& match, const game_settings& settings) {
  // The cursor is placed for the green score before the blue label is drawn; labels
  // drawn with outtextxy do not move it.
  pc::gotoxy(15, 25);
  pc::setcolor(blue_colour);
  pc::settextstyle(0, 0, 1);
  pc::outtextxy(ux(87), uy(97), texts().blue_player);
  pc::printf("%d", match.green_score);
  pc::gotoxy(78, 25);
  pc::setcolor(green_colour);
  pc::settextstyle(0, 0, 1);
  pc::outtextxy(ux(2), uy(97), texts().green_player);
  pc::printf("%d", match.blue_score);

  pc::setcolor(slowing_point_colour);
  switch (settings.control_mode) {
    case mode_green_computer: pc::outtextxy(ux(2), uy(101), texts().computer_mark); break;
    case mode_blue_computer: pc::outtextxy(ux(92), uy(101), texts().computer_mark); break;
    case mode_demo:
      pc::outtextxy(ux(2), uy(101), texts().computer_mark);
      pc::outtextxy(ux(92), uy(101), texts().computer_mark);
      pc::outtextxy(ux(48), uy(101), texts().demo_mark);
      break;
    default: break;
  }
  // Text size 1 stays in force: the obstacles of the round are drawn with it.
}

void reset_round_state(match_state& match, const game_settings& settings) {
  for (player_state* p : {&match.green, &match.blue}) {
    p->slowed = 0;
    p->slow_phase = 0;
    p->slow_budget = 0;
  }
  match.look_distance = 25;
  match.green.opening_ticks = 0;
  match.blue.opening_ticks = 0;
  switch (settings.control_mode) {
    case mode_green_computer:
      prepare_computer_player(match.green);
      match.blue.opening_turn_pending = 0;
      break;
    case mode_blue_computer:
      prepare_computer_player(match.blue);
      match.green.opening_turn_pending = 0;
      break;
    case mode_demo:
      prepare_computer_player(match.green);
      prepare_computer_player(match.blue);
      break;
    default: break;  // two humans: the steering fields are never read
  }
  match.last_key = 0;
  for (player_state* p : {&match.green, &match.blue}) {
    p->look_probe = 0;
    p->next_probe = 0;
    p->evasion_count = 0;
  }
  // hit_probe is left alone: nobody is slowed now, so both move and read it afresh.
}

void build_arena(match_state& match, const game_settings& settings) {
  const arena_rect r = arena_rect_for(settings.arena_size);
  pc::setcolor(wall_colour);
  // The thick line style is left set after the walls.
  pc::setlinestyle(0, 10, wall_thickness);
  pc::line(r.left, r.top, r.right, r.top);
  pc::line(r.right, r.top, r.right, r.bottom);
  pc::line(r.right, r.bottom, r.left, r.bottom);
  pc::line(r.left, r.bottom, r.left, r.top);

  int base_y = 0, range_y = 0;
  std::int16_t green_x = 0, blue_x = 0;
  switch (settings.arena_size) {
    case 3: base_y = uy(7); range_y = uy(80); green_x = ux(30); blue_x = ux(76); break;
    case 2: base_y = uy(32); range_y = uy(30); green_x = ux(33); blue_x = ux(73); break;
    default: base_y = uy(42); range_y = uy(10); green_x = ux(33); blue_x = ux(73); break;
  }
  // Green's row is drawn first, then blue's; they are equal only by chance.
  match.green.y = static_cast<std::int16_t>(base_y + pc::rand() % range_y);
  match.blue.y = static_cast<std::int16_t>(base_y + pc::rand() % range_y);
  match.green.x = green_x;
  match.blue.x = blue_x;
  match.blue.heading = heading_left;
  match.green.heading = heading_right;
  // The start pixels are not drawn: the first move draws the pixel next to them.
}

}  // namespace sk
