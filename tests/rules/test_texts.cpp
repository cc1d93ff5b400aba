// SPDX-License-Identifier: GPL-2.0-or-later
// The tables of the game's texts: every screen drawn in each language other than Czech
// shows each of its texts in the place and colour of the Czech one and no longer than
// it. A screen is drawn three times: in the language, with every Czech text turned into
// solid blocks of its length (the places the texts have), and with every text empty
// (what is not text); a pixel the language's texts set must be one of the blocks, in
// the same colour.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "hosts/headless/headless.h"
#include "match/end_screens.h"
#include "match/round_setup.h"
#include "menu/menu_screen.h"
#include "pc/graphics.h"
#include "pc/random.h"
#include "rules/game_settings.h"
#include "rules/match_state.h"
#include "rules/texts.h"
#include "shell/exit_sequence.h"
#include "shell/flow.h"
#include "support/headless_fixture.h"

namespace {

namespace hl = pc::headless;
using sk::game_texts;

// A table is its code and then nothing but texts.
constexpr std::size_t text_count = sizeof(game_texts) / sizeof(const char*);
static_assert(sizeof(game_texts) == text_count * sizeof(const char*));

std::vector<const char*> texts_of(const game_texts& t) {
  std::vector<const char*> v(text_count);
  std::memcpy(v.data(), &t, sizeof t);
  return v;
}

// A table whose every text (not its code) is f of the Czech one; the strings live in `store`.
game_texts czech_made_into(const std::function<std::string(const char*)>& f, std::deque<std::string>& store) {
  std::vector<const char*> v = texts_of(sk::czech_texts);
  for (std::size_t i = 1; i < text_count; ++i) v[i] = store.emplace_back(f(v[i])).c_str();
  game_texts t;
  std::memcpy(&t, v.data(), sizeof t);
  return t;
}

constexpr char block = '\xDB';

// Printable characters become blocks; line ends stay where they are.
std::string blocks(const char* s) {
  std::string out;
  for (; *s; ++s) out += static_cast<unsigned char>(*s) < 0x20 ? *s : block;
  return out;
}
std::string no_text(const char* s) {
  std::string out;
  for (; *s; ++s)
    if (static_cast<unsigned char>(*s) < 0x20) out += *s;
  return out;
}

// What a screen leaves: the page's pixels, or the text screen's characters and colours.
struct screen {
  std::vector<int> pixels;
  std::vector<std::string> rows, colours;
};

struct screen_case {
  const char* what;
  std::function<void()> draw;
  bool text_mode;
};

sk::game_settings settings_with(int value, std::int16_t mode) {
  sk::game_settings s{};
  sk::set_default_settings(s);
  s.sound_on = static_cast<std::int16_t>(value % 2 == 0 ? 1 : 0);
  s.arena_size = static_cast<std::int16_t>(value % 3 + 1);
  s.obstacle_level = static_cast<std::int16_t>(value % 4 + 1);
  s.speed_level = static_cast<std::int16_t>(value % 5 + 1);
  s.slow_points_on = static_cast<std::int16_t>(value % 2);
  s.control_mode = mode;
  return s;
}

std::vector<screen_case> every_screen() {
  std::vector<screen_case> cases;
  cases.push_back({"title", [] { sk::show_title(); }, false});
  // The menu with every value marked, and the legends of every mode after the one before.
  for (int value = 0; value < 5; ++value) {
    for (std::int16_t mode = 1; mode <= 4; ++mode) {
      cases.push_back({"menu", [value, mode] {
                         sk::game_settings s = settings_with(value, mode);
                         sk::draw_menu_frame();
                         sk::draw_setting_values(s);
                         sk::draw_control_legends(static_cast<std::int16_t>(mode == 1 ? 4 : mode - 1));
                         sk::draw_control_legends(mode);
                       },
                       false});
    }
  }
  cases.push_back({"question", [] {
                     hl::key_at(hl::now_ms() + 10, 'n');
                     sk::ask_to_leave();
                   },
                   false});
  for (std::int16_t mode = 1; mode <= 4; ++mode)
    cases.push_back({"round", [mode] {
                       sk::game_settings s = settings_with(0, mode);
                       sk::match_state m{};
                       m.green_score = 3;
                       m.blue_score = 4;
                       sk::setup_round(m, s);
                     },
                     false});
  for (sk::player_id p : {sk::player_id::green, sk::player_id::blue}) {
    cases.push_back({"crash", [p] { sk::show_crash_message(p); }, false});
    cases.push_back({"winner", [p] {
                       sk::game_settings s = settings_with(1, 1);
                       sk::show_match_winner(s, p);
                     },
                     false});
  }
  cases.push_back({"farewell", [] { sk::run_exit_sequence(0); }, true});
  cases.push_back({"Ctrl-Break", [] { sk::c_break(); }, true});
  return cases;
}

screen drawn(const screen_case& c, const game_texts& table) {
  support::start_machine();
  sk::use_texts(table);
  pc::srand(7);
  c.draw();
  screen s;
  if (c.text_mode) {
    for (int r = 1; r <= 25; ++r) {
      s.rows.push_back(support::text_row(r));
      s.colours.push_back(support::text_row_colours(r));
    }
  } else {
    const int h = pc::getmaxy() + 1, w = pc::getmaxx() + 1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) s.pixels.push_back(pc::getpixel(x, y));
  }
  sk::use_texts(sk::czech_texts);
  return s;
}

// Where `shown` differs from `bare`, `places` must show the same: a count of those that do not.
int out_of_place(const screen& shown, const screen& places, const screen& bare) {
  int wrong = 0;
  for (std::size_t i = 0; i < shown.pixels.size(); ++i)
    if (shown.pixels[i] != bare.pixels[i] && places.pixels[i] != shown.pixels[i]) ++wrong;
  for (std::size_t r = 0; r < shown.rows.size(); ++r)
    for (std::size_t c = 0; c < shown.rows[r].size(); ++c)
      if (shown.rows[r][c] != bare.rows[r][c] &&
          (places.rows[r][c] != block || places.colours[r][c] != shown.colours[r][c]))
        ++wrong;
  return wrong;
}

bool same(const screen& a, const screen& b) { return a.pixels == b.pixels && a.rows == b.rows && a.colours == b.colours; }

class other_languages : public ::testing::TestWithParam<const game_texts*> {};

TEST_P(other_languages, every_screen_shows_each_text_in_the_place_and_colour_of_the_czech_one) {
  std::deque<std::string> store;
  const game_texts places = czech_made_into(blocks, store);
  const game_texts bare = czech_made_into(no_text, store);
  const game_texts& language = *GetParam();
  int differing_screens = 0;
  for (const screen_case& c : every_screen()) {
    const screen shown = drawn(c, language);
    const screen czech = drawn(c, sk::czech_texts);
    const screen place = drawn(c, places);
    const screen nothing = drawn(c, bare);
    ASSERT_FALSE(same(place, nothing)) << c.what << ": no text drawn at all";
    EXPECT_EQ(out_of_place(shown, place, nothing), 0) << c.what << " in " << language.code;
    EXPECT_EQ(out_of_place(czech, place, nothing), 0) << c.what << " in Czech: the check itself";
    if (!same(shown, czech)) ++differing_screens;
  }
  EXPECT_GE(differing_screens, static_cast<int>(every_screen().size()) - 1)
      << "every screen but the title shows the language's own texts";
}

// The check catches a text that runs past its place.
TEST(texts, a_text_too_long_for_its_place_is_caught) {
  std::deque<std::string> store;
  const game_texts places = czech_made_into(blocks, store);
  const game_texts bare = czech_made_into(no_text, store);
  game_texts too_long = sk::english_texts;
  too_long.green_won = "GREEN PLAYER HAS WON";  // one more than the Czech text
  const screen_case winner{"winner", [] {
                             sk::game_settings s = settings_with(1, 1);
                             sk::show_match_winner(s, sk::player_id::green);
                           },
                           false};
  EXPECT_GT(out_of_place(drawn(winner, too_long), drawn(winner, places), drawn(winner, bare)), 0);
  game_texts wider = sk::english_texts;
  wider.farewell[1] = "            Thank you for playing STEZKOVKA+.            ";  // 57 wide
  const screen_case farewell{"farewell", [] { sk::run_exit_sequence(0); }, true};
  EXPECT_GT(out_of_place(drawn(farewell, wider), drawn(farewell, places), drawn(farewell, bare)), 0);
}

INSTANTIATE_TEST_SUITE_P(tables, other_languages, ::testing::Values(&sk::english_texts),
                         [](const auto& info) { return std::string(info.param->code); });

// The texts of the console before graphics (the loading text, the refusals, the
// prompt) flow as lines: each line no longer than the Czech one, the line ends the same.
TEST(texts, every_text_is_no_longer_than_the_czech_one_and_ends_its_lines_the_same) {
  const std::vector<const char*> czech = texts_of(sk::czech_texts);
  for (const game_texts* t : {&sk::english_texts}) {
    const std::vector<const char*> other = texts_of(*t);
    for (std::size_t i = 1; i < text_count; ++i) {
      EXPECT_LE(std::strlen(other[i]), std::strlen(czech[i])) << t->code << ": \"" << other[i] << "\"";
      EXPECT_EQ(no_text(other[i]), no_text(czech[i])) << t->code << ": \"" << other[i] << "\"";
    }
    for (const char* line : t->farewell) EXPECT_EQ(std::strlen(line), 55u) << line;
    EXPECT_STREQ(t->question_keys, "(a/n)") << "the answer stays a";
  }
}

TEST(texts, languages_by_their_codes) {
  EXPECT_EQ(sk::texts_of_language("cs"), &sk::czech_texts);
  EXPECT_EQ(sk::texts_of_language("en"), &sk::english_texts);
  EXPECT_EQ(sk::texts_of_language(""), nullptr);
  EXPECT_EQ(sk::texts_of_language("de"), nullptr);
  EXPECT_EQ(&sk::texts(), &sk::czech_texts) << "Czech is the default";
}

}  // namespace
