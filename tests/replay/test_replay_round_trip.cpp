// SPDX-License-Identifier: GPL-2.0-or-later
// A scripted run recorded, then played back from the file: the screen, the clock and
// the speaker are the same at the end of every tick, and so is everything after.
#include <gtest/gtest.h>

#include <string>

#include "pc/kept_choices.h"
#include "replay/format.h"
#include "replay/fast_player.h"
#include "replay/replay_support.h"
#include "rules/rules_version.h"
#include "rules/texts.h"

namespace {

using namespace replay_support;

void expect_same_run(const run_result& live, const run_result& played) {
  ASSERT_FALSE(live.ticks.empty());
  ASSERT_EQ(played.ticks.size(), live.ticks.size());
  for (std::size_t i = 0; i < live.ticks.size(); ++i)
    ASSERT_TRUE(played.ticks[i] == live.ticks[i]) << "the runs differ at the end of tick " << i + 1 << " (at "
                                                  << live.ticks[i].at_ms << " ms live, "
                                                  << played.ticks[i].at_ms << " ms played)";
  EXPECT_TRUE(played.speaker_after == live.speaker_after);
  EXPECT_EQ(played.screen, live.screen);
  ASSERT_EQ(played.matches.size(), live.matches.size());
  for (std::size_t i = 0; i < live.matches.size(); ++i) {
    EXPECT_EQ(played.matches[i].green_score, live.matches[i].green_score);
    EXPECT_EQ(played.matches[i].blue_score, live.matches[i].blue_score);
    EXPECT_EQ(played.matches[i].ticks, live.matches[i].ticks);
  }
}

class replay_round_trip : public ::testing::TestWithParam<scenario> {};

TEST_P(replay_round_trip, the_playback_is_the_run_at_every_tick) {
  const std::string path = temp_path(GetParam().name + ".skr");
  const run_result live = run_live(GetParam(), path, true);
  const run_result played = run_playback(path, true);
  expect_same_run(live, played);
}

std::string scenario_name(const ::testing::TestParamInfo<scenario>& info) {
  std::string n = info.param.name;
  for (char& ch : n)
    if (ch == '-') ch = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(scripted, replay_round_trip, ::testing::ValuesIn(golden_scenarios()), scenario_name);

TEST(replay_round_trip, one_key_changed_in_the_file_is_caught) {
  // The comparison can fail: a steering key turned into another one plays differently.
  const scenario s = golden_scenarios().front();
  const std::string path = temp_path("changed.skr");
  const run_result live = run_live(s, path, true);
  std::vector<std::uint8_t> b = read_bytes(path);
  replay::header h;
  std::string error;
  ASSERT_TRUE(replay::read_header(b, 1, h, error)) << error;
  std::size_t pos = h.size;
  replay::event e;
  int keys = 0;
  while (pos < b.size() && replay::read_event(b, pos, e, error)) {
    // The 3rd key read of the match (the menu's space was the first): an arrow's scan code.
    if (e.kind == replay::tag::key && e.byte != 0 && ++keys == 3) {
      b[e.offset + 1] = static_cast<std::uint8_t>(e.byte == up ? down : up);
      break;
    }
  }
  write_bytes(path, b);
  replay::fast_result fast;
  const run_result played = run_playback(path, true, &fast);
  const bool same_ticks = played.ticks == live.ticks;
  EXPECT_FALSE(same_ticks && !fast.stopped) << "a changed key went unnoticed";
}

TEST(replay_round_trip, a_recording_ended_by_ctrl_break_plays_to_the_break) {
  scenario s = golden_scenarios().front();
  s.after_match.clear();
  s.keys.push_back({9000, ctrl_break, 0});  // in the middle of the first match
  const std::string path = temp_path("break.skr");
  const run_result live = run_live(s, path, true);
  replay::fast_result fast;
  const run_result played = run_playback(path, true, &fast);
  EXPECT_TRUE(played.ticks == live.ticks);
  EXPECT_EQ(played.screen, live.screen);
  EXPECT_EQ(fast.stop, replay::stop_kind::ended);
  EXPECT_NE(fast.message.find("ended by Ctrl-Break, in match 1 at tick " + std::to_string(live.ticks.size())),
            std::string::npos)
      << fast.message;
  EXPECT_EQ(replay::exit_status(fast), 0);
}

TEST(replay_round_trip, a_recording_plays_in_its_own_language_whatever_the_player_chose) {
  // Made in English, played back by someone whose settings say Czech (and the other way):
  // the texts are the recording's, so the game is the same; the file says which.
  const scenario s = golden_scenarios().front();
  const sk::game_texts& czech = *sk::texts_of_language("cs");
  const sk::game_texts& english = *sk::texts_of_language("en");
  struct way {
    const sk::game_texts* made_in;
    const sk::game_texts* played_in;
    const char* recorded;
  } ways[] = {{&english, &czech, "en"}, {&czech, &english, ""}};
  for (const way& w : ways) {
    const std::string path = temp_path(std::string("language-") + w.made_in->code + ".skr");
    sk::use_texts(*w.made_in);
    const run_result live = run_live(s, path, true);
    replay::summary sum;
    std::string error;
    ASSERT_TRUE(replay::check_recording(read_bytes(path), sk::rules_version, sum, error)) << error;
    EXPECT_EQ(sum.language, w.recorded);
    sk::use_texts(*w.played_in);
    replay::fast_result fast;
    const run_result played = run_playback(path, true, &fast);
    sk::use_texts(czech);
    EXPECT_NE(fast.stop, replay::stop_kind::diverged) << w.made_in->code << ": " << fast.message;
    expect_same_run(live, played);
  }
}

TEST(replay_round_trip, a_recording_recalls_the_choices_its_game_recalled) {
  // remember recalled other choices than the game's own at the start: the file keeps them,
  // and a playback recalls those, whatever the player has kept.
  const scenario s = golden_scenarios().front();
  const std::string path = temp_path("choices.skr");
  const pc::kept_choices recalled{{0, 3, 4, 5, 1, 1}};
  pc::keep_choices_with(pc::choice_keeper{}, &recalled);
  const run_result live = run_live(s, path, true);
  pc::keep_choices_with(pc::choice_keeper{}, nullptr);
  replay::summary sum;
  std::string error;
  ASSERT_TRUE(replay::check_recording(read_bytes(path), sk::rules_version, sum, error)) << error;
  ASSERT_TRUE(sum.has_choices);
  for (int i = 0; i < pc::kept_choice_count; ++i) EXPECT_EQ(sum.choices.values[i], recalled.values[i]) << i;
  const pc::kept_choices players_own{{1, 1, 1, 1, 0, 1}};
  pc::keep_choices_with(pc::choice_keeper{}, &players_own);
  replay::fast_result fast;
  const run_result played = run_playback(path, true, &fast);
  pc::keep_choices_with(pc::choice_keeper{}, nullptr);
  EXPECT_NE(fast.stop, replay::stop_kind::diverged) << fast.message;
  expect_same_run(live, played);
  // The choices made the game another one: its match was not the game's own defaults'.
  ASSERT_FALSE(live.matches.empty());
  const run_result own = run_live(s, temp_path("choices-not.skr"), true);
  EXPECT_FALSE(own.ticks == live.ticks);
}

TEST(replay_round_trip, a_language_record_is_checked) {
  const scenario s = golden_scenarios().front();
  const std::string path = temp_path("language-checked.skr");
  sk::use_texts(*sk::texts_of_language("en"));
  run_live(s, path, false);
  sk::use_texts(*sk::texts_of_language("cs"));
  const std::vector<std::uint8_t> made = read_bytes(path);
  replay::header h;
  std::string error;
  ASSERT_TRUE(replay::read_header(made, sk::rules_version, h, error)) << error;
  // The record after the header: tag, length 2, "en".
  ASSERT_EQ(made[h.size], static_cast<std::uint8_t>(replay::tag::language));
  const struct {
    const char* what;
    std::size_t at;
    std::uint8_t value;
    const char* refusal;
  } edits[] = {
      {"a language this program lacks", h.size + 2, 'x', "does not have"},
      {"a capital letter", h.size + 3, 'N', "bad language record"},
      {"no letters", h.size + 1, 0, "bad language record"},
  };
  for (const auto& e : edits) {
    std::vector<std::uint8_t> b = made;
    b[e.at] = e.value;
    const auto letters = b.begin() + static_cast<std::ptrdiff_t>(h.size) + 2;
    if (e.value == 0) b.erase(letters, letters + 2);
    replay::summary sum;
    EXPECT_FALSE(replay::check_recording(b, sk::rules_version, sum, error)) << e.what;
    EXPECT_NE(error.find(e.refusal), std::string::npos) << e.what << ": " << error;
  }
}

}  // namespace
