// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/match_state.h"
#include "rules/game_settings.h"
#include "menu/menu_screen.h"
#include "menu/screen_check.h"
#include "hosts/headless/headless.h"

namespace {

namespace hl = pc::headless;
using sk_test::grid_text_shows;
using sk_test::pixel;

// The value rows as the player sees them: grid row, and each value's text and grid column.
struct value_text { int gx; const char* text; };
// One line of choices: all its values share the grid row gy, and a value's place in the vector is
// the index that marked() gives for it.
struct value_row { int gy; std::vector<value_text> values; };

// The rows must stay in the order marked() uses: sound, arena size, obstacles, speed, slow points.
// The table is built at the first call and handed out by reference afterwards.
const std::vector<value_row>& value_rows() {
  static const std::vector<value_row> rows = {
      {37, {{45, "ZAPNUTE"}, {56, "VYPNUTE"}}},
      {42, {{53, "MALA"}, {60, "STREDNI"}, {71, "VELKA"}}},
      {47, {{48, "ZADNE"}, {56, "STREDNI"}, {66, "VELKE"}, {74, "NEUNOSNE"}}},
      {52, {{36, "PLAZIVA"}, {47, "POMALA"}, {56, "STREDNI"}, {66, "RYCHLA"}, {76, "BLESKOVA"}}},
      {57, {{47, "ZAPNUTE"}, {58, "VYPNUTE"}}},
  };
  return rows;
}

// Index of the marked value in each row for these settings.
std::vector<int> marked(const sk::game_settings& s) {
  // Levels count from 1 and indexes from 0, so speed level 4 gives index 3, "RYCHLA". The two
  // on/off rows list "ZAPNUTE" first, so a setting of 1 gives index 0.
  return {s.sound_on == 1 ? 0 : 1, s.arena_size - 1, s.obstacle_level - 1, s.speed_level - 1,
          s.slow_points_on == 1 ? 0 : 1};
}

// Checks the unmarked values as well as the marked one, so a mark left behind on the old value
// fails just as a missing new one does.
void expect_rows_show(const sk::game_settings& s, const std::string& context) {
  const auto current = marked(s);
  for (std::size_t r = 0; r < value_rows().size(); ++r) {
    const auto& row = value_rows()[r];
    for (std::size_t v = 0; v < row.values.size(); ++v) {
      const int colour = static_cast<int>(v) == current[r] ? 13 : 5;
      EXPECT_TRUE(grid_text_shows(row.values[v].gx, row.gy, row.values[v].text, 1, colour))
          << context;
    }
  }
}

// Serves both as the fixture's starting point and as the base from which tests build what they
// expect.
sk::game_settings defaults() {
  sk::game_settings s{};
  sk::set_default_settings(s);
  return s;
}

// Leaves out tick_delay, which follows from the speed level; tests that care about it compare it
// separately.
bool same_settings(const sk::game_settings& a, const sk::game_settings& b) {
  return a.sound_on == b.sound_on && a.arena_size == b.arena_size &&
         a.obstacle_level == b.obstacle_level && a.speed_level == b.speed_level &&
         a.slow_points_on == b.slow_points_on && a.control_mode == b.control_mode;
}

class Menu : public ::testing::Test {
 protected:
  // Tests that loop over cases call this again by hand, so that each case has its key times
  // counted from a fresh start and an empty speaker log. It does not reset match.
  void SetUp() override {
    support::start_machine();
    settings = defaults();
  }
  // Runs the menu over the scripted keys until they run out.
  void run_out_of_keys() {
    // The menu returns by itself only on a key that leaves it; with other keys the run stops when
    // the script is used up, and keys_ran_out tells the two endings apart.
    const auto end = support::run_to_end([&] { sk::run_menu(settings, match); });
    EXPECT_TRUE(end.keys_ran_out);
  }
  sk::game_settings settings{};
  sk::match_state match{};
};

TEST_F(Menu, FrameStripesTitleAndTexts) {
  sk::draw_menu_frame();
  // Sixteen stripes 4 rows apart; every third is white. Away from the title they span the width.
  for (int r = 12; r <= 27; ++r) {
    // With 4 pixels to a grid row, r = 12 is the white stripe at y = 48 and r = 13 the blue one at
    // y = 52.
    const int colour = (r % 3 == 0) ? 15 : 9;
    // The title is ten glyphs of 40 pixels from x = 126, so it covers 126 to 525; 125 is the last
    // column before it and 560 lies beyond it.
    for (int x : {0, 60, 125, 560, 639}) EXPECT_EQ(pixel(x, r * 4), colour) << "stripe " << r;
    EXPECT_EQ(pixel(0, r * 4 + 1), 0) << "between stripes";
  }
  // Grid rows 11 and 28, one step outside the first and the last stripe, must be empty.
  EXPECT_EQ(pixel(0, 44), 0);
  EXPECT_EQ(pixel(0, 112), 0);
  EXPECT_TRUE(sk_test::text_shows(126, 60, "STEZKOVKA+", 5, 12));
  EXPECT_TRUE(grid_text_shows(20, 37, "1.Zvukove efekty:", 1, 13));
  EXPECT_TRUE(grid_text_shows(20, 42, "2.Velikost hraci plochy:", 1, 13));
  EXPECT_TRUE(grid_text_shows(20, 47, "3.Mnozstvi prekazek:", 1, 13));
  EXPECT_TRUE(grid_text_shows(20, 52, "4.Rychlost:", 1, 13));
  EXPECT_TRUE(grid_text_shows(20, 57, "5.Zpomalovaci body:", 1, 13));
  EXPECT_TRUE(sk_test::text_shows(252, 268, "OVLADANI", 2, 13));
  EXPECT_TRUE(sk_test::text_shows(192, 300, "ZELENY HRAC:", 1, 2));
  EXPECT_TRUE(sk_test::text_shows(342, 300, "MODRY HRAC:", 1, 3));
  EXPECT_TRUE(sk_test::text_shows(
      18, 392, "ESC - Opusteni hry    MEZERNIK - Start hry    ENTER - prepinani rezimu hry", 1, 14));
  // The credit line, whole: the version and a credit with no year it cannot back up.
  EXPECT_TRUE(sk_test::text_shows(102, 436, "STEZKOVKA verze 2.0  (c) autori hry, 2026", 1, 9));
}

TEST_F(Menu, FrameOnTheShorterScreenFollowsTheGrid) {
  // Replaces the machine SetUp started. A grid row is now 3 pixels, so row 12 falls at y = 36, the
  // title's row 15 at 45 and the first text's row 37 at 111, while glyph sizes stay the same.
  support::start_machine(support::ega());
  ASSERT_EQ(sk::unit_y, 3);
  sk::draw_menu_frame();
  EXPECT_EQ(pixel(0, 36), 15);
  EXPECT_EQ(pixel(0, 39), 9);
  EXPECT_TRUE(sk_test::text_shows(126, 45, "STEZKOVKA+", 5, 12));
  EXPECT_TRUE(sk_test::text_shows(120, 111, "1.Zvukove efekty:", 1, 13));
}

TEST_F(Menu, EachKeyChangesItsSettingAndTheMarkFollows) {
  // The lambdas capture nothing, so they convert to plain function pointers. Each makes the one
  // change its key should make to the defaults; 'x' makes none, yet must still beep and be
  // recorded as the last key.
  struct key_case { int key; void (*change)(sk::game_settings&); };
  const key_case cases[] = {
      {'1', [](sk::game_settings& s) { s.sound_on = 0; }},
      {'2', [](sk::game_settings& s) { s.arena_size = 3; }},
      {'3', [](sk::game_settings& s) { s.obstacle_level = 3; }},
      {'4', [](sk::game_settings& s) { s.speed_level = 4; }},
      {'5', [](sk::game_settings& s) { s.slow_points_on = 0; }},
      {13, [](sk::game_settings& s) { s.control_mode = 2; }},
      {'x', [](sk::game_settings&) {}},
  };
  for (const auto& c : cases) {
    SetUp();
    hl::key_at(100, c.key);
    run_out_of_keys();
    auto expected = defaults();
    c.change(expected);
    const std::string context = "after key " + std::to_string(c.key);
    EXPECT_TRUE(same_settings(settings, expected)) << context;
    EXPECT_EQ(settings.tick_delay, sk::tick_delay_for(expected.speed_level)) << context;
    EXPECT_EQ(match.last_key, c.key) << context;
    expect_rows_show(expected, context);
    EXPECT_TRUE(sk_test::text_shows(126, 60, "STEZKOVKA+", 5, 12)) << context;
    // The beep of the key, by the sound setting as it was before the key.
    ASSERT_EQ(hl::speaker_log().size(), 2u) << context;
    // The log has one entry for the tone's start and one for its end, 20 ms later.
    EXPECT_EQ(hl::speaker_log()[0].frequency, 400) << context;
    EXPECT_EQ(hl::speaker_log()[0].at_ms, 100u) << context;
    EXPECT_EQ(hl::speaker_log()[1].at_ms, 120u) << context;
  }
}

TEST_F(Menu, EscapeAndSpaceLeaveTheMenuWithTheSettingsAsShown) {
  struct { int key; sk::menu_outcome outcome; } cases[] = {
      {27, sk::menu_outcome::leave_asked}, {32, sk::menu_outcome::start_match}};
  for (const auto& c : cases) {
    SetUp();
    hl::key_at(100, c.key);
    // Called directly, since these keys make the menu return before the script can run out.
    EXPECT_EQ(sk::run_menu(settings, match), c.outcome);
    EXPECT_EQ(match.last_key, c.key);
    EXPECT_TRUE(same_settings(settings, defaults()));
    EXPECT_EQ(settings.tick_delay, 20);
    EXPECT_EQ(hl::now_ms(), 120u) << "returns right after the beep";
    expect_rows_show(defaults(), "key " + std::to_string(c.key));
  }
}

TEST_F(Menu, SpeedRunsThroughAllFiveAndTheTickDelayFollows) {
  const std::int16_t levels[] = {4, 5, 1, 2, 3};
  // Paired with the levels above: two presses reach level 5 with a delay of 1, and the third wraps
  // round to level 1 with 60.
  const std::int16_t delays[] = {7, 1, 60, 40, 20};
  for (int presses = 1; presses <= 5; ++presses) {
    SetUp();
    // Keys come 100 ms apart, well clear of the 20 ms beep, during which a further press would be
    // lost.
    for (int i = 0; i < presses; ++i) hl::key_at(100u + 100u * static_cast<unsigned>(i), '4');
    run_out_of_keys();
    EXPECT_EQ(settings.speed_level, levels[presses - 1]);
    EXPECT_EQ(settings.tick_delay, delays[presses - 1]);
    auto expected = defaults();
    expected.speed_level = levels[presses - 1];
    expect_rows_show(expected, std::to_string(presses) + " presses");
  }
}

// The controls block of each mode, as the player should see it.
struct legend { int x, y; const char* text; };
// Green has keys in modes 1 and 3, blue in modes 1 and 2; a side without keys shows "POCITAC"
// instead. Mode 4 therefore shows it twice.
std::vector<legend> legends_of(int mode) {
  const std::vector<legend> green = {
      {198, 316, "Q - NAHORU"}, {198, 332, "A - DOLU"}, {198, 348, "X - DOLEVA"}, {198, 364, "C - DOPRAVA"}};
  const std::vector<legend> blue = {{348, 316, "SIPKY - NAHORU"}, {348, 332, "      - DOLU"},
                                    {348, 348, "      - DOLEVA"}, {348, 364, "      - DOPRAVA"}};
  const legend green_pc{198, 316, "POCITAC"};
  const legend blue_pc{348, 316, "POCITAC"};
  std::vector<legend> out;
  if (mode == 1 || mode == 3) out.insert(out.end(), green.begin(), green.end());
  else out.push_back(green_pc);
  if (mode == 1 || mode == 2) out.insert(out.end(), blue.begin(), blue.end());
  else out.push_back(blue_pc);
  return out;
}

TEST_F(Menu, EnterCyclesTheControlBlockLeavingNothingOfTheModeBefore) {
  // Holds both columns down to their last glyph row, y = 371, but starts below the players'
  // headings at y = 300, which the reference drawing does not contain.
  const sk_test::region block{190, 310, 479, 380};
  const int modes[] = {2, 3, 4, 1};
  for (int presses = 0; presses <= 4; ++presses) {
    SetUp();
    for (int i = 0; i < presses; ++i) hl::key_at(100u + 100u * static_cast<unsigned>(i), 13);
    run_out_of_keys();
    const int mode = presses == 0 ? 1 : modes[presses - 1];
    ASSERT_EQ(settings.control_mode, mode);
    // The copy has to be taken before the page is cleared for the reference drawing. Comparing
    // whole regions, background included, is what reveals pixels left over from the previous mode.
    const auto shown = sk_test::copy_region(block);

    pc::cleardevice();
    pc::settextstyle(0, 0, 1);
    // Regions are compared by exact colour, so the reference must use the menu's own white.
    pc::setcolor(15);
    for (const auto& l : legends_of(mode)) pc::outtextxy(l.x, l.y, l.text);
    EXPECT_TRUE(sk_test::regions_equal(block, shown, sk_test::copy_region(block)))
        << "mode " << mode << " after " << presses << " presses of Enter";
  }
}

// The beep for the key at 100 lasts until 120, so the presses at 110 and 119 fall inside it and
// the one at 300 does not. Had the second '4' counted, the speed would be 5.
TEST_F(Menu, KeysTypedDuringTheBeepAreDropped) {
  hl::key_at(100, '4');
  hl::key_at(110, '4');  // during the beep: lost
  hl::key_at(119, '5');  // during the beep: lost
  hl::key_at(300, '2');
  run_out_of_keys();
  EXPECT_EQ(settings.speed_level, 4);
  EXPECT_EQ(settings.slow_points_on, 1);
  EXPECT_EQ(settings.arena_size, 3);
  EXPECT_EQ(hl::speaker_log().size(), 4u) << "two beeps";
}

// Keys due at time 0 are already in the buffer when the menu starts; the empty speaker log shows
// that neither was handled.
TEST_F(Menu, KeysWaitingBeforeTheMenuAreDropped) {
  hl::key_at(0, '4');
  hl::key_at(0, '2');
  run_out_of_keys();
  EXPECT_TRUE(same_settings(settings, defaults()));
  EXPECT_TRUE(hl::speaker_log().empty());
}

TEST_F(Menu, AnExtendedKeyOnlyBeeps) {
  hl::extended_key_at(100, 80);  // down arrow: 0, then 80
  run_out_of_keys();
  EXPECT_TRUE(same_settings(settings, defaults()));
  // The leading 0 is what gets recorded; the 80 behind it is used up without a beep of its own.
  EXPECT_EQ(match.last_key, 0);
  EXPECT_EQ(hl::speaker_log().size(), 2u) << "one beep";
  EXPECT_EQ(hl::keys_waiting(), 0);
}

// The beep goes by the setting before the key: the first press finds sound on and is heard, the
// second finds it off.
TEST_F(Menu, SoundKeyBeepsWhenSwitchingOffAndNotWhenSwitchingOn) {
  hl::key_at(100, '1');
  hl::key_at(300, '1');
  run_out_of_keys();
  EXPECT_EQ(settings.sound_on, 1);
  ASSERT_EQ(hl::speaker_log().size(), 2u);
  EXPECT_EQ(hl::speaker_log()[0].at_ms, 100u);
  EXPECT_EQ(hl::now_ms(), 320u) << "the silent beep still takes its 20 ms";
}

TEST_F(Menu, QuestionScreenAndAnswers) {
  struct { int key; bool leave; } cases[] = {{'a', true}, {'A', true}, {'n', false}, {27, false}, {'x', false}};
  for (const auto& c : cases) {
    SetUp();
    // Puts a white stripe at y = 48, so that the black pixel checked at the end proves the
    // question cleared the page.
    sk::draw_menu_frame();
    hl::key_at(50, c.key);
    EXPECT_EQ(sk::ask_to_leave(), c.leave) << "key " << c.key;
    EXPECT_TRUE(sk_test::text_shows(156, 148, "Navrat do OS ?", 3, 14));
    EXPECT_TRUE(sk_test::text_shows(246, 200, "(a/n)", 3, 14));
    EXPECT_EQ(pixel(0, 48), 0) << "the menu is cleared away";
  }
}

// Unlike a key that keeps the menu running, Escape leaves what was typed during its beep in the
// buffer. The clock still standing at 120, when the beep ended, shows that the question found its
// answer there.
TEST_F(Menu, EscapeThenAAtOnceLeavesWithoutWaiting) {
  hl::key_at(100, 27);
  hl::key_at(101, 'a');  // typed during the beep: the question takes it
  EXPECT_EQ(sk::run_menu(settings, match), sk::menu_outcome::leave_asked);
  EXPECT_TRUE(sk::ask_to_leave());
  EXPECT_EQ(hl::now_ms(), 120u);
}

}  // namespace
