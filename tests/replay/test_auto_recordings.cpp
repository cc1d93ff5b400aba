// SPDX-License-Identifier: GPL-2.0-or-later
// `record = auto`: where the recordings go, how they are named, which go when there are
// too many; and the settings file's line for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "options/options.h"
#include "replay/auto_recordings.h"

namespace {

// A relative data directory counts as unset, as in the XDG base directory rules, so "relative" and
// a null pointer both lead to the home directory.
TEST(auto_recordings, the_folder_follows_the_xdg_rule) {
  EXPECT_EQ(replay::recordings_dir("/data", "/home/u"), "/data/stezkovka/recordings");
  EXPECT_EQ(replay::recordings_dir("relative", "/home/u"), "/home/u/.local/share/stezkovka/recordings");
  EXPECT_EQ(replay::recordings_dir(nullptr, "/home/u"), "/home/u/.local/share/stezkovka/recordings");
  EXPECT_EQ(replay::recordings_dir(nullptr, nullptr), "");
}

TEST(auto_recordings, names_are_the_date_and_time_and_sort_as_they_were_made) {
  std::tm t{};
  // A std::tm counts years from 1900 and months from 0, so tm_mon 11 comes out as 12 in the name.
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 5;
  t.tm_hour = 8;
  t.tm_min = 4;
  t.tm_sec = 9;
  EXPECT_EQ(replay::recording_name(t), "2026-12-05_08-04-09.skr");
  EXPECT_EQ(replay::recording_name(t, 2), "2026-12-05_08-04-09-2.skr");
}

TEST(auto_recordings, only_the_newest_are_kept_and_other_files_are_left_alone) {
  // None of these has the form recording_name gives, so they must neither be returned nor count
  // towards the limit.
  std::vector<std::string> names = {"notes.txt", "2026-01-01_00-00-00.skr.part", "mine.skr", ".", ".."};
  std::tm t{};
  t.tm_year = 126;
  t.tm_mday = 1;
  // i runs to 102, so the times go from 00:00:00 to 00:01:42, and t keeps the last one.
  for (int i = 0; i < 103; ++i) {
    t.tm_min = i / 60;
    t.tm_sec = i % 60;
    names.push_back(replay::recording_name(t));
  }
  // Two more in the last second: "-2" and "-10" come after the plain name, in that order.
  names.push_back(replay::recording_name(t, 10));
  names.push_back(replay::recording_name(t, 2));
  const std::vector<std::string> gone = replay::recordings_to_remove(names, 100);
  // 103 + 2 = 105 recordings less the 100 kept leaves the five oldest, seconds 0 to 4.
  ASSERT_EQ(gone.size(), 5u);
  EXPECT_EQ(gone.front(), "2026-01-01_00-00-00.skr");
  EXPECT_EQ(gone.back(), "2026-01-01_00-00-04.skr");
  EXPECT_TRUE(replay::recordings_to_remove(names, 200).empty());
  // Only "-10" may stay. As plain text it sorts before "-2", so the suffix has to be ordered as a
  // number.
  const std::vector<std::string> last = replay::recordings_to_remove(names, 1);
  EXPECT_EQ(std::count(last.begin(), last.end(), replay::recording_name(t, 10)), 0);
  EXPECT_EQ(std::count(last.begin(), last.end(), replay::recording_name(t, 2)), 1);
}

TEST(auto_recordings, the_settings_file_says_record_auto_or_off) {
  options::program_options o;
  EXPECT_TRUE(options::read_settings_file("record = auto\n", "sk.conf", o).empty());
  EXPECT_TRUE(o.record_auto);
  EXPECT_TRUE(options::read_settings_file("record = off\n", "sk.conf", o).empty());
  EXPECT_FALSE(o.record_auto);
  const auto warnings = options::read_settings_file("record = always\n", "sk.conf", o);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "sk.conf:1: record is auto or off, not 'always'");
}

}  // namespace
