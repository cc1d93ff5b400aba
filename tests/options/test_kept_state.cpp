// SPDX-License-Identifier: GPL-2.0-or-later
// The file of what remember = yes keeps: written and read back the same, old or broken
// lines passed over, its place.
#include "options/kept_state.h"

#include <gtest/gtest.h>

#include "options/options.h"

namespace {

TEST(KeptState, WrittenAndReadBackTheSame) {
  options::kept_state k;
  k.has_choices = true;
  // The values stand in the order of the choices and mostly differ, so choices that change places
  // on the way through the text are likely to show.
  const std::int16_t values[pc::kept_choice_count] = {0, 3, 4, 1, 0, 2};
  for (int i = 0; i < pc::kept_choice_count; ++i) k.choices.values[i] = values[i];
  k.window = {1280, 960, 1};
  // The round trip goes through the text alone; no file is written.
  const options::kept_state back = options::read_kept_state(options::kept_state_text(k));
  EXPECT_TRUE(back.has_choices);
  for (int i = 0; i < pc::kept_choice_count; ++i) EXPECT_EQ(back.choices.values[i], values[i]) << i;
  EXPECT_EQ(back.window.width, 1280);
  EXPECT_EQ(back.window.height, 960);
  EXPECT_EQ(back.window.fullscreen, 1);
}

TEST(KeptState, BrokenOrMissingLinesKeepNothingOfThem) {
  const options::kept_state empty = options::read_kept_state("");
  EXPECT_FALSE(empty.has_choices);
  EXPECT_EQ(empty.window.width, 0);
  // A fullscreen of -1 means nothing was kept, which leaves 0 and 1 free for real answers. A width
  // of 0 does the same for the window.
  EXPECT_EQ(empty.window.fullscreen, -1);
  // Five of the six choices: none is taken; a window of no size, a full screen of maybe.
  const options::kept_state cut = options::read_kept_state(
      "sound_on = 0\narena_size = 3\nobstacle_level = 2\nspeed_level = 5\nslow_points_on = 1\n"
      "window = 0x480\nfullscreen = maybe\ngarbage\n");
  // The choices are taken all together or not at all, so five good lines count for nothing without
  // the sixth.
  EXPECT_FALSE(cut.has_choices);
  EXPECT_EQ(cut.window.width, 0);
  EXPECT_EQ(cut.window.fullscreen, -1);
  const options::kept_state odd = options::read_kept_state("window = 800x600x3\nwindow = -5x400\n");
  // Extra text after the height spoils a window line just as a negative size does.
  EXPECT_EQ(odd.window.width, 0);
}

TEST(KeptState, WhereItLives) {
  EXPECT_EQ(options::kept_state_path("/s", "/home/u"), "/s/stezkovka/kept");
  // A state directory that is not an absolute path is passed over as if unset, and the home
  // directory is used.
  EXPECT_EQ(options::kept_state_path("relative", "/home/u"), "/home/u/.local/state/stezkovka/kept");
  EXPECT_EQ(options::kept_state_path(nullptr, "/home/u"), "/home/u/.local/state/stezkovka/kept");
  EXPECT_EQ(options::kept_state_path(nullptr, nullptr), "");
}

TEST(SettingsFile, RememberIsYesOrNoAndNoByDefault) {
  options::program_options o;
  EXPECT_FALSE(o.way.remember);
  EXPECT_TRUE(options::read_settings_file("remember = yes\n", "sk.conf", o).empty());
  EXPECT_TRUE(o.way.remember);
  const auto warnings = options::read_settings_file("remember = always\n", "sk.conf", o);
  ASSERT_EQ(warnings.size(), 1u);
  // The warning gives the file's name as passed in and the line number, counted from 1.
  EXPECT_EQ(warnings[0], "sk.conf:1: remember is yes or no, not 'always'");
}

}  // namespace
