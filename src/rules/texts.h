// SPDX-License-Identifier: GPL-2.0-or-later
// Every text the game shows, on the page and on the text console, as one table a
// language. Czech is the game's own and the default; another language is one more table
// (texts_en.cpp shows how) and one line in `languages` (texts.cpp). Each text of a
// table stands where the Czech one stands, in its colour, and is no longer than it, so
// that it fits the Czech text's place on the page (the tests hold every table to that).
// The screens read `texts()`; the program picks the table once, before the game starts.
#pragma once

#include <string_view>

namespace sk {

struct game_texts {
  const char* code;  // the language's name in sk.conf and --language: "cs", "en"

  // The title and the menu's heading.
  const char* game_name;
  // The menu.
  const char* setting_names[5];  // "1.Zvukove efekty:" ...
  const char* sound_values[2];   // on, off
  const char* arena_values[3];
  const char* obstacle_values[4];
  const char* speed_values[5];
  const char* slow_values[2];    // on, off
  const char* controls_heading;
  const char* green_player;      // also the scoreboard's label
  const char* blue_player;
  const char* green_keys[4];     // up, down, left, right
  const char* blue_keys[4];
  const char* computer;          // a computer player's legend
  const char* menu_keys;         // the line of Escape, space and Enter
  const char* version_line;
  // The question before leaving; its answer stays "a" in every language.
  const char* question;
  const char* question_keys;
  // The match.
  const char* computer_mark;     // "(POCITAC)" under a computer player's score
  const char* demo_mark;
  const char* green_crashed;
  const char* blue_crashed;
  const char* green_won;
  const char* blue_won;
  // The text console.
  const char* loading;
  const char* graphics_error;    // followed by the graphics library's own message
  const char* adapter_refused[4];
  const char* press_any_key;
  const char* break_message;
  const char* farewell[6];       // 55 characters each
};

extern const game_texts czech_texts;
extern const game_texts english_texts;

// The table the screens show; Czech until use_texts picks another.
const game_texts& texts();
void use_texts(const game_texts& table);

// The table of a language by its code, or null.
const game_texts* texts_of_language(std::string_view code);
// The codes there are tables for, for messages: "cs, en".
const char* language_codes();

}  // namespace sk
