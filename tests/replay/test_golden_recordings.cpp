// SPDX-License-Identifier: GPL-2.0-or-later
// The golden recordings played in this process (under the sanitizers too): each prints
// its NAME.expected. They are made anew only on purpose, with
// tools/make_golden_recordings.sh; tests/replay/check_golden.py plays them through sk.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "replay/fast_player.h"
#include "replay/replay_support.h"

namespace {

TEST(golden_recordings, each_plays_to_its_expected_outcome) {
  int played = 0;
  for (const auto& entry : std::filesystem::directory_iterator(replay_support::golden_dir())) {
    if (entry.path().extension() != ".skr") continue;
    std::string expected_path = entry.path().string();
    expected_path.replace(expected_path.size() - 4, 4, ".expected");
    replay::fast_result fast;
    replay_support::run_playback(entry.path().string(), false, &fast);
    EXPECT_EQ(replay::report(fast), replay_support::read_text(expected_path))
        << entry.path() << " (regenerate with tools/make_golden_recordings.sh only on purpose)";
    EXPECT_EQ(replay::exit_status(fast), 0);
    ++played;
  }
  EXPECT_GE(played, 4);
}

TEST(golden_recordings, are_a_few_kilobytes_at_most) {
  for (const auto& entry : std::filesystem::directory_iterator(replay_support::golden_dir())) {
    if (entry.path().extension() == ".skr") {
      EXPECT_LT(entry.file_size(), 8192u) << entry.path();
    }
  }
}

}  // namespace
