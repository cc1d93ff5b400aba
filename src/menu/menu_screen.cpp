// SPDX-License-Identifier: GPL-2.0-or-later
#include "menu/menu_screen.h"

#include "menu/kept_settings.h"

#include "pc/input_hint.h"
#include "pc/graphics.h"
#include "pc/keyboard.h"
#include "pc/random.h"
#include "rules/discard_waiting_keys.h"
#include "rules/layout.h"
#include "sound/tones.h"
#include "rules/texts.h"

namespace sk {

namespace {

void text_at(std::int16_t gx, std::int16_t gy, const char* text) {
  pc::outtextxy(gx * unit_x, gy * unit_y, text);
}

// One value row: its texts at their grid columns; the current one is marked over its copy.
struct value_text {
  std::int16_t gx;
  const char* text;
};

void draw_value_row(std::int16_t gy, const value_text* values, int count, int current) {
  pc::setcolor(5);
  for (int i = 0; i < count; ++i) text_at(values[i].gx, gy, values[i].text);
  // Drawn again in colour 13 exactly over its colour-5 copy: the mark moves without a wipe.
  pc::setcolor(13);
  text_at(values[current].gx, gy, values[current].text);
}

// Index of the current value among 1..count; out-of-range values mark the last one.
int index_of(std::int16_t value, int count) {
  return value >= 1 && value <= count ? value - 1 : count - 1;
}

// The controls block: four lines under each heading.
constexpr std::int16_t green_column = 33;
constexpr std::int16_t blue_column = 58;
constexpr std::int16_t legend_rows[4] = {79, 83, 87, 91};

void draw_keys(std::int16_t column, const char* const* keys) {
  for (int i = 0; i < 4; ++i) text_at(column, legend_rows[i], keys[i]);
}

void draw_computer(std::int16_t column) { text_at(column, legend_rows[0], texts().computer); }
void draw_green_keys() { draw_keys(green_column, texts().green_keys); }
void draw_blue_keys() { draw_keys(blue_column, texts().blue_keys); }

}  // namespace

menu_outcome run_menu(game_settings& settings, match_state& match) {
  pc::hint_input(pc::input_for::menu);
  draw_menu_frame();
  for (;;) {
    // Keys typed during the last beep are lost here: only the first of a quick burst counts.
    discard_waiting_keys();
    draw_setting_values(settings);
    draw_control_legends(settings.control_mode);
    match.last_key = static_cast<std::int16_t>(pc::getch());
    // The beep goes by the setting as it was, so "1" beeps when it switches sound off.
    menu_beep(settings.sound_on);
    apply_menu_key(settings, match.last_key);
    keep_settings(settings);  // for the next start, where the player asked for it
    if (match.last_key == pc::key_escape) return menu_outcome::leave_asked;
    if (match.last_key == pc::key_space) return menu_outcome::start_match;
  }
}

void draw_menu_frame() {
  pc::cleardevice();
  pc::randomize();

  pc::setlinestyle(0, 10, 1);
  pc::setcolor(9);
  for (int r = 12; r <= 27; ++r) pc::line(0, r * unit_y, max_x, r * unit_y);
  pc::setcolor(15);
  for (int r = 12; r <= 27; r += 3) pc::line(0, r * unit_y, max_x, r * unit_y);

  pc::setcolor(12);
  pc::settextstyle(0, 0, 5);
  text_at(21, 15, texts().game_name);

  pc::settextstyle(0, 0, 1);
  pc::setcolor(13);
  for (int i = 0; i < 5; ++i) text_at(20, static_cast<std::int16_t>(37 + 5 * i), texts().setting_names[i]);

  pc::settextstyle(0, 0, 2);
  text_at(42, 67, texts().controls_heading);

  pc::settextstyle(0, 0, 1);
  pc::setcolor(2);
  text_at(32, 75, texts().green_player);
  pc::setcolor(3);
  text_at(57, 75, texts().blue_player);

  pc::setcolor(14);
  text_at(3, 98, texts().menu_keys);
  pc::setcolor(9);
  // Only what is true: this version's year; nothing supports an earlier one.
  text_at(17, 109, texts().version_line);
}

void draw_setting_values(game_settings& settings) {
  const game_texts& t = texts();
  const value_text sound_values[] = {{45, t.sound_values[0]}, {56, t.sound_values[1]}};
  const value_text arena_values[] = {{53, t.arena_values[0]}, {60, t.arena_values[1]}, {71, t.arena_values[2]}};
  const value_text obstacle_values[] = {{48, t.obstacle_values[0]}, {56, t.obstacle_values[1]},
                                        {66, t.obstacle_values[2]}, {74, t.obstacle_values[3]}};
  const value_text speed_values[] = {{36, t.speed_values[0]}, {47, t.speed_values[1]}, {56, t.speed_values[2]},
                                     {66, t.speed_values[3]}, {76, t.speed_values[4]}};
  const value_text slow_values[] = {{47, t.slow_values[0]}, {58, t.slow_values[1]}};

  pc::settextstyle(0, 0, 1);
  draw_value_row(37, sound_values, 2, settings.sound_on == 1 ? 0 : 1);
  draw_value_row(42, arena_values, highest_arena_size, index_of(settings.arena_size, highest_arena_size));
  draw_value_row(47, obstacle_values, highest_obstacle_level, index_of(settings.obstacle_level, highest_obstacle_level));
  draw_value_row(52, speed_values, highest_speed_level, index_of(settings.speed_level, highest_speed_level));
  // The tick follows the speed as shown, so a match always starts with the marked speed.
  settings.tick_delay = tick_delay_for(settings.speed_level);
  draw_value_row(57, slow_values, 2, settings.slow_points_on == 1 ? 0 : 1);
}

void draw_control_legends(std::int16_t control_mode) {
  pc::settextstyle(0, 0, 1);
  // Only the texts of the mode before this one in the cycle are wiped: the mode never skips.
  pc::setcolor(0);
  switch (control_mode) {
    case mode_both_human:
      draw_computer(green_column);
      draw_computer(blue_column);
      break;
    case mode_blue_computer:
      draw_computer(green_column);
      draw_blue_keys();
      break;
    default:  // mode_green_computer and mode_demo
      draw_green_keys();
      break;
  }
  pc::setcolor(15);
  switch (control_mode) {
    case mode_both_human:
      draw_green_keys();
      draw_blue_keys();
      break;
    case mode_green_computer:
      draw_computer(green_column);
      draw_blue_keys();
      break;
    case mode_blue_computer:
      draw_green_keys();
      draw_computer(blue_column);
      break;
    default:  // mode_demo
      draw_computer(green_column);
      draw_computer(blue_column);
      break;
  }
}

void apply_menu_key(game_settings& settings, std::int16_t key) {
  switch (key) {
    case pc::key_enter: cycle_setting(settings.control_mode, highest_control_mode); break;
    case '1': toggle_setting(settings.sound_on); break;
    case '2': cycle_setting(settings.arena_size, highest_arena_size); break;
    case '3': cycle_setting(settings.obstacle_level, highest_obstacle_level); break;
    case '4': cycle_setting(settings.speed_level, highest_speed_level); break;
    case '5': toggle_setting(settings.slow_points_on); break;
    default: break;  // Escape and space are run_menu's; the rest only beep
  }
}

bool ask_to_leave() {
  pc::hint_input(pc::input_for::question);
  pc::cleardevice();
  pc::setcolor(14);
  pc::settextstyle(0, 0, 3);
  text_at(26, 37, texts().question);
  text_at(41, 50, texts().question_keys);
  // No keys are dropped first: an "a" typed right after Escape answers at once.
  const int key = pc::getch();
  return key == 'a' || key == 'A';
}

}  // namespace sk
