// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/screen_check.h"
#include "pc/screen_memory.h"
#include "pc/graphics.h"
#include "hosts/headless/headless.h"
#include "shell/flow.h"

namespace {

namespace hl = pc::headless;

// Follows run_game from the loading text through the graphics check and the title to the menu, and
// breaks it off at several stages. A test describes the machine, resets to it, scripts keys or a
// break, and only then runs, since reset starts everything afresh. Delay hooks look at the screen
// and output in the middle of a run; the rest is read after the end. Times are those of the
// headless clock, so they can be compared exactly.
const std::string loading = "\r\nLoading Stezkovka+....";
const std::string prompt = "Stisknete nejakou klavesu...";

// Returning normally counts as a failure here, because each of these runs has to end by exit,
// break or lack of keys.
pc::headless::program_end run_game_until_end() {
  return support::run_to_end([] { sk::run_game(); });
}

TEST(StartUp, LoadingTextThenHalfASecond) {
  hl::reset();
  std::vector<std::pair<std::uint64_t, std::string>> pauses;
  hl::on_delay([&](std::uint16_t ms) {
    // Just the first delay is recorded. The output is copied as the pause begins, which proves
    // that the text came before it and not after.
    if (pauses.empty()) pauses.push_back({ms, hl::stdout_text()});
  });
  const auto end = run_game_until_end();
  hl::on_delay(nullptr);
  EXPECT_TRUE(end.keys_ran_out) << "waits in the menu";
  ASSERT_EQ(pauses.size(), 1u);
  EXPECT_EQ(pauses[0].first, 500u);
  EXPECT_EQ(pauses[0].second, loading);
  // The title takes 16 colours of 50 ms each, which gives the 800.
  EXPECT_EQ(hl::now_ms(), 500u + 800u) << "loading pause and title, then the menu waits";
}

TEST(StartUp, GraphicsFailureShowsTheReasonWaitsForAKeyAndEndsWithOne) {
  pc::headless::machine m;
  m.graphics_fail = true;
  hl::reset(m);
  hl::key_at(3000, 'x');
  const auto end = run_game_until_end();
  EXPECT_EQ(end.code, 1);
  EXPECT_FALSE(end.by_break);
  EXPECT_FALSE(end.keys_ran_out);
  EXPECT_EQ(hl::now_ms(), 3000u) << "it waited for the key";
  // The whole output is compared, so text after the prompt would fail too.
  EXPECT_EQ(hl::stdout_text(),
            loading + "Graficka chyba: " + pc::grapherrormsg(-2) + "\n" + prompt);
}

// With no key scripted, the run must end for lack of one; an exit without waiting would leave
// keys_ran_out false.
TEST(StartUp, GraphicsFailureWaitsForTheKey) {
  pc::headless::machine m;
  m.graphics_fail = true;
  hl::reset(m);
  EXPECT_TRUE(run_game_until_end().keys_ran_out);
}

TEST(StartUp, TwoColourDisplayIsRefused) {
  pc::headless::machine m;
  // max_colour is the highest colour number, so 1 means two colours. This is refused, while 3 is
  // accepted in a later test.
  m.max_colour = 1;
  hl::reset(m);
  hl::key_at(2000, ' ');
  const auto end = run_game_until_end();
  EXPECT_EQ(end.code, 1);
  EXPECT_FALSE(end.keys_ran_out);
  const std::string& out = hl::stdout_text();
  // rfind with position 0 looks at the very start only, so this asks whether the output begins
  // with the loading text.
  ASSERT_EQ(out.rfind(loading, 0), 0u);
  const std::string rest = out.substr(loading.size());
  const std::string adapter =
      "Bohuzel hra v teto verzi nepodporuje graficke adaptery s\n\r"
      "moznosti zobrazeni mene jak 16 barev (CGA, Hercules atd.).\n\r";
  ASSERT_EQ(rest.rfind(adapter, 0), 0u) << rest;
  const std::string contact = rest.substr(adapter.size());
  // Without this guard the unsigned subtraction below would wrap on a short text and substr would
  // throw.
  ASSERT_GE(contact.size(), prompt.size());
  EXPECT_EQ(contact.substr(contact.size() - prompt.size()), prompt);
  // Two contact lines of their own between the adapter lines and the prompt.
  const std::string lines = contact.substr(0, contact.size() - prompt.size());
  std::size_t breaks = 0;
  // Each search resumes two characters on, past the pair just counted.
  for (std::size_t at = lines.find("\n\r"); at != std::string::npos; at = lines.find("\n\r", at + 2))
    ++breaks;
  EXPECT_EQ(breaks, 2u) << lines;
  EXPECT_GT(lines.size(), 20u);
  EXPECT_EQ(hl::now_ms(), 2000u);
}

TEST(StartUp, FourColourDisplayIsAccepted) {
  pc::headless::machine m;
  m.max_colour = 3;
  hl::reset(m);
  const auto end = run_game_until_end();
  EXPECT_TRUE(end.keys_ran_out) << "reaches the menu";
  EXPECT_EQ(hl::stdout_text(), loading);
  EXPECT_EQ(hl::now_ms(), 1300u);
}

TEST(StartUp, TitleStepsThroughTheSixteenColours) {
  hl::reset();
  // One title delay: when it began, how long it was, and whether the lettering stood in the
  // expected colour.
  struct pass { std::uint64_t at; std::uint16_t ms; bool all_in_colour; int colour; };
  std::vector<pass> passes;
  hl::on_delay([&](std::uint16_t ms) {
    if (hl::now_ms() < 500) return;  // the loading pause
    // Delays after the sixteenth are ignored, so later ones could not disturb the list.
    if (passes.size() >= 16) return;
    // The number of passes stored so far is also the colour expected now: 0 in the first pass, 15
    // in the last.
    const int colour = static_cast<int>(passes.size());
    bool all = true;
    for (const auto& p : sk_test::glyph_pixels(78, 200, "STEZKOVKA+", 6))
      all = all && pc::getpixel(p.x, p.y) == colour;
    passes.push_back({hl::now_ms(), ms, all, colour});
  });
  run_game_until_end();
  hl::on_delay(nullptr);
  ASSERT_EQ(passes.size(), 16u);
  for (std::size_t i = 0; i < passes.size(); ++i) {
    // Pass 0 begins at 500 as the loading pause ends; pass 15 begins at 1250 and ends at 1300,
    // when the menu starts waiting.
    EXPECT_EQ(passes[i].at, 500u + 50u * i) << "pass " << i;
    EXPECT_EQ(passes[i].ms, 50u) << "pass " << i;
    EXPECT_TRUE(passes[i].all_in_colour) << "title in colour " << passes[i].colour;
  }
}

TEST(StartUp, KeysDuringLoadingAndTitleAreDroppedAtTheMenu) {
  hl::reset();
  hl::key_at(100, '4');
  hl::key_at(800, '2');
  // 1250 falls in the title's last 50 ms, the latest moment at which a key still has to be
  // dropped.
  hl::key_at(1250, 13);
  const auto end = run_game_until_end();
  EXPECT_TRUE(end.keys_ran_out);
  EXPECT_EQ(hl::keys_waiting(), 0);
  EXPECT_TRUE(hl::speaker_log().empty()) << "no key reached the menu";
  // The menu shows the defaults: medium speed and medium arena marked, both players human.
  EXPECT_TRUE(sk_test::text_shows(336, 208, "STREDNI", 1, 13));
  EXPECT_TRUE(sk_test::text_shows(360, 168, "STREDNI", 1, 13));
  EXPECT_TRUE(sk_test::text_shows(198, 316, "Q - NAHORU", 1, 15));
}

// Ctrl-Break: the screen cleared, text mode, the message, exit code 0, nothing more.
void expect_broken_off(const pc::headless::program_end& end) {
  EXPECT_TRUE(end.by_break);
  EXPECT_EQ(end.code, 0);
  const std::string message = "Control-Break stisknut.  Program je prerusen...\n";
  const std::string& out = hl::stdout_text();
  // The message must fit into the output before its tail is cut out, or the subtraction below
  // would wrap.
  ASSERT_GE(out.size(), message.size());
  EXPECT_EQ(out.substr(out.size() - message.size()), message);
  EXPECT_EQ(pc::detail::text().mode, pc::detail::console_mode::text);
  EXPECT_TRUE(sk_test::page_is_black());
  for (int col = 1; col <= 80; ++col)
    EXPECT_NE(pc::detail::text().cells[0][col - 1].ch, 0xb0) << "no farewell band";
}

TEST(CtrlBreak, FromTheMenu) {
  hl::reset();
  hl::break_at(2000);
  // This key lies after the expected end, so a program that ran on would show it in the clock.
  hl::key_at(2500, '4');
  const auto end = run_game_until_end();
  expect_broken_off(end);
  // The break's own key byte wakes the menu's wait; after its beep the next poll ends it.
  EXPECT_EQ(hl::now_ms(), 2020u);
}

// The break comes inside the first 500 ms, before the title. The way the program ends is checked,
// not the moment.
TEST(CtrlBreak, DuringTheLoadingText) {
  hl::reset();
  hl::break_at(100);
  expect_broken_off(run_game_until_end());
}

TEST(CtrlBreak, HandlerBeforeGraphicsStart) {
  hl::reset();
  // The handler is called directly, with graphics never opened. Its 0 is the answer that ends the
  // program when a real break calls it.
  EXPECT_EQ(sk::c_break(), 0);
  EXPECT_EQ(hl::stdout_text(), "Control-Break stisknut.  Program je prerusen...\n");
  EXPECT_EQ(pc::detail::text().mode, pc::detail::console_mode::text);
}

TEST(CtrlBreak, FromPlay) {
  hl::reset();
  hl::key_at(2000, ' ');
  hl::break_at(3000);
  const auto end = run_game_until_end();
  expect_broken_off(end);
  EXPECT_GE(hl::now_ms(), 3000u);
  EXPECT_LT(hl::now_ms(), 3100u) << "within a tick or two of the break";
  // A single click logs two entries, the tone and its silence, so more than two means that further
  // sounds followed.
  EXPECT_TRUE(hl::speaker_log().size() > 2u) << "the ticks clicked before the break";
}

}  // namespace
