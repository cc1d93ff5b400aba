// SPDX-License-Identifier: GPL-2.0-or-later
// Hostile files: each hand-made bad file is refused with one line that names the file
// and says what is wrong, and --fast ends with exit code 2; a file whose key stream
// ends early or differs from what the game asks plays up to there and stops.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "replay/format.h"
#include "replay/fast_player.h"
#include "replay/recording_file.h"
#include "replay/replay_support.h"
#include "replay/session.h"
#include "hosts/headless/headless.h"
#include "shell/flow.h"
#include "rules/rules_version.h"

namespace {

using bytes = std::vector<std::uint8_t>;
using replay_support::golden_dir;
using replay_support::read_bytes;

// Each call reads the file into a new vector, so a case can change or cut the bytes without
// touching the golden file or another case.
bytes golden(const std::string& name) { return read_bytes(golden_dir() + "/" + name + ".skr"); }

// The records of a file: where each starts and what it is.
std::vector<replay::event> records(const bytes& file) {
  replay::header h;
  std::string error;
  // EXPECT and not ASSERT, which can only be used in a function that returns void.
  EXPECT_TRUE(replay::read_header(file, sk::rules_version, h, error)) << error;
  std::vector<replay::event> all;
  std::size_t pos = h.size;
  replay::event e;
  while (pos < file.size() && replay::read_event(file, pos, e, error)) all.push_back(e);
  // Reading ends quietly at the first record that cannot be read, so the list may be shorter than
  // the file; callers that use back() need at least one sound record.
  return all;
}

// The offset is that of the tag byte, so callers add 1 to reach the first byte behind it.
std::size_t first(const bytes& file, replay::tag kind) {
  for (const auto& e : records(file))
    if (e.kind == kind) return e.offset;
  ADD_FAILURE() << "no record of that kind";
  return 0;
}

// Version 1's header: these hostile files are of version 1, whose records have no length.
bytes header_only() {
  // The cases below count on this layout: magic in bytes 0 to 7, format version from 8, rules
  // version from 10, length of the game version at 12 and its text from 13. "2.0" takes 3 bytes,
  // so the first record starts at byte 16, the number some of the expected messages give.
  const replay::record_bytes h = replay::encode_header_v1(sk::rules_version, "2.0");
  return bytes(h.bytes, h.bytes + h.size);
}

bytes with(bytes file, std::initializer_list<std::uint8_t> more) {
  file.insert(file.end(), more);
  return file;
}

// A case's name as a test name: dashes become underscores.
template <class T>
std::string case_name(const ::testing::TestParamInfo<T>& param_info) {
  // GoogleTest takes only letters, digits and underscores in these names, and they must stay
  // unique after the change.
  std::string n = param_info.param.name;
  for (char& ch : n)
    if (ch == '-') ch = '_';
  return n;
}

struct bad_file {
  const char* name;
  // A function and not the bytes themselves, so that the golden files are read and the 16 MiB case
  // is built when a test runs, not while the static table is set up.
  std::function<bytes()> make;
  const char* says;  // part of the one-line message
};

const bad_file bad_files[] = {
    {"empty", [] { return bytes{}; }, "the file is empty"},
    {"text", [] { return bytes{'h', 'e', 'l', 'l', 'o', '\n'}; }, "not a recording"},
    {"magic-only", [] { return bytes(replay::magic, replay::magic + 8); }, "header is cut off"},
    {"magic-mangled-as-text",
     [] {
       bytes b = header_only();
       b[5] = '\n';  // CR LF became LF
       return b;
     },
     "not a recording"},
    {"format-version-0",
     [] {
       bytes b = header_only();
       b[8] = 0;
       return b;
     },
     "format version 0, which no program writes"},
    {"format-version-3-for-version-3-players",
     [] {
       bytes b = header_only();
       b[8] = 3;
       b.push_back(3);  // the oldest player: version 3
       b.push_back(0);
       b.push_back(0);  // no header fields more
       return b;
     },
     "format version 3, which needs a player of format version 3 or later; this program plays format versions 1 to 2"},
    {"other-rules",
     [] {
       bytes b = golden("two-humans");
       // Derived from the current rules version, so the case remains a mismatch when that number
       // changes.
       b[10] = static_cast<std::uint8_t>(sk::rules_version + 1);
       return b;
     },
     "with rules version"},
    {"no-game-version",
     [] {
       bytes b = header_only();
       // Length and text change together: 0 at byte 12 and a file of 13 bytes make a complete
       // header, so the empty game version is refused and not a cut.
       b[12] = 0;
       b.resize(13);
       return b;
     },
     "a game version of 0 bytes"},
    {"game-version-cut-off",
     [] {
       bytes b = header_only();
       // The length at byte 12 still says 3, but two bytes of text are left.
       b.pop_back();
       return b;
     },
     "header is cut off"},
    {"game-version-not-text",
     [] {
       bytes b = header_only();
       b[13] = 7;
       return b;
     },
     "not plain text"},
    {"oversized",
     [] {
       bytes b = header_only();
       b.resize(replay::max_file_bytes + 1, static_cast<std::uint8_t>(replay::tag::poll_key));
       return b;
     },
     "larger than 16 MiB"},
    {"unknown-record", [] { return with(header_only(), {0x42}); }, "unknown record type 66 at byte 16"},
    {"record-cut-off",
     [] {
       bytes b = golden("two-humans");
       b.pop_back();  // the end mark's reason
       return b;
     },
     "is cut off"},
    {"clock-cut-off", [] { return with(header_only(), {4, 1, 2, 3}); }, "record at byte 16 is cut off"},
    {"zero-polls", [] { return with(header_only(), {1, 0}); }, "bad run of keyboard polls"},
    {"padded-varint", [] { return with(header_only(), {1, 0x85, 0x00}); }, "bad run of keyboard polls"},
    {"endless-varint",
     [] { return with(header_only(), {1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}); },
     "bad run of keyboard polls"},
    {"too-many-polls",
     [] {
       bytes b = header_only();
       for (int i = 0; i < 2; ++i) {
         // Each run is at the limit by itself, so the refusal depends on adding up the polls of
         // separate records.
         const auto r = replay::encode_polls(replay::max_total_polls);
         b.insert(b.end(), r.bytes, r.bytes + r.size);
       }
       return b;
     },
     "more than 1073741824 keyboard polls"},
    {"wait-too-long", [] { return with(header_only(), {3, 'x', 0xE1, 0xD4, 0x03}); }, "bad wait for a key"},
    {"bad-settings",
     [] {
       bytes b = golden("two-humans");
       b[first(b, replay::tag::match) + 2] = 9;  // arena size 9
       return b;
     },
     "bad match settings"},
    {"bad-display", [] { return with(header_only(), {5, 1, 0x80, 0x02, 0x00, 0x10, 15}); }, "bad display record"},
    // A page the game never has: 58 rows would give the layout a unit of 0 (found by fuzzing).
    {"page-58-rows", [] { return with(header_only(), {5, 1, 0x80, 0x02, 0x3A, 0x00, 15}); }, "bad display record"},
    {"bad-score",
     [] {
       bytes b = golden("two-humans");
       b[first(b, replay::tag::outcome) + 1] = 6;
       return b;
     },
     "bad match outcome"},
    {"bad-end-mark", [] { return with(header_only(), {8, 5}); }, "bad end mark"},
    {"after-the-end", [] { return with(golden("two-humans"), {2}); }, "more records after the end mark"},
    {"match-before-display", [] { return with(header_only(), {6, 1, 2, 2, 3, 1, 1, 20}); }, "out of order"},
    {"two-displays",
     [] {
       // Either record would do alone: low byte first, 0x80 0x02 is 640 columns and 0xE0 0x01 is
       // 480 rows. What is refused is that there are two.
       return with(header_only(), {5, 1, 0x80, 0x02, 0xE0, 0x01, 15, 5, 1, 0x80, 0x02, 0xE0, 0x01, 15});
     },
     "a second display record"},
    {"outcome-without-match", [] { return with(header_only(), {7, 5, 0, 10}); }, "a match outcome with no match"},
};

class replay_bad_file : public ::testing::TestWithParam<bad_file> {};

TEST_P(replay_bad_file, is_refused_with_one_line_naming_the_file) {
  const bad_file& c = GetParam();
  const std::string path = replay_support::temp_path(std::string(c.name) + ".skr");
  replay_support::write_bytes(path, c.make());
  bytes loaded;
  replay::summary s;
  std::string error;
  EXPECT_FALSE(replay::load_recording(path, loaded, s, error));
  // rfind from position 0 can match only at the start, so this asks whether the error begins with
  // the path.
  EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
  EXPECT_NE(error.find(c.says), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  // Both captures have to start before run_fast. The empty stdout below shows that no match was
  // reported for a refused file.
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_EQ(replay::run_fast(path), 2);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(said, "sk: " + error + "\n");
}

INSTANTIATE_TEST_SUITE_P(table, replay_bad_file, ::testing::ValuesIn(bad_files), case_name<bad_file>);

TEST(replay_files, a_directory_or_a_missing_file_is_refused) {
  bytes loaded;
  replay::summary s;
  std::string error;
  const std::string dir = std::filesystem::path(replay_support::temp_path("dir")).string();
  std::filesystem::create_directories(dir);
  EXPECT_FALSE(replay::load_recording(dir, loaded, s, error));
  EXPECT_NE(error.find("a directory"), std::string::npos) << error;
  EXPECT_FALSE(replay::load_recording(dir + "/missing.skr", loaded, s, error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

TEST(replay_files, random_files_are_refused_or_played_to_a_stop) {
  // The fixed seed gives the same 200 files in every run, so a failure can be repeated.
  std::mt19937 random(12);
  for (int i = 0; i < 200; ++i) {
    // Odd i start with a sound header, so their random bytes are read as records; even i put
    // random bytes where the header belongs.
    bytes b = i % 2 ? header_only() : bytes{};
    const int n = static_cast<int>(random() % 300);
    // When i % 4 is 0 or 1 a byte can have any value, when it is 2 or 3 only 0 to 8. The small
    // values are mostly record tags, which gives such a file a better chance of getting past its
    // first record.
    for (int j = 0; j < n; ++j) b.push_back(static_cast<std::uint8_t>(random() % (i % 4 < 2 ? 256 : 9)));
    replay::summary s;
    std::string error;
    if (!replay::check_recording(b, sk::rules_version, s, error)) {
      EXPECT_FALSE(error.empty());
      EXPECT_EQ(error.find('\n'), std::string::npos);
      continue;
    }
    const replay::fast_result r = replay::play_fast(b, s);
    // The check covers the records, not whether they suit the game, so a file that passed may
    // still stop the playback; if it did not, the message must give an exit code.
    EXPECT_TRUE(r.stopped || r.message.find("exit code") != std::string::npos) << r.message;
  }
}

// Files whose records are all sound but that do not hold what the game asks.
struct short_file {
  const char* name;
  std::function<bytes()> make;
  // ran_out is for records that end before the game does, diverged for a game that does something
  // other than the file says.
  replay::stop_kind kind;
  const char* says;
};

const short_file short_files[] = {
    {"no-end-mark",
     [] {
       bytes b = golden("two-humans");
       // The cut falls where the end mark starts, so the rest is whole records: the check passes
       // and the loss shows only in play.
       b.resize(records(b).back().offset);
       return b;
     },
     replay::stop_kind::ran_out, "ends early, in match 2 at tick 144, with no end mark"},
    {"cut-in-match-1",
     [] {
       bytes b = golden("two-humans");
       const auto all = records(b);
       b.resize(all[all.size() / 3].offset);  // well inside the first match
       return b;
     },
     replay::stop_kind::ran_out, "ends early, in match 1 at tick"},
    {"header-alone", [] { return header_only(); }, replay::stop_kind::ran_out,
     "ends early, before the first match"},
    {"other-settings",
     [] {
       bytes b = golden("two-humans");
       // Flipping the low bit leaves a valid setting, so the check passes and the difference is
       // found when the match begins.
       b[first(b, replay::tag::match) + 1] ^= 1;  // sound
       return b;
     },
     replay::stop_kind::diverged, "match 1 begins with sound 1"},
    {"other-outcome",
     [] {
       bytes b = golden("demo-obstacles");
       // The scores at +1 and +2 are left alone, so the message has 2:5 on both sides and the
       // ticks alone disagree.
       b[first(b, replay::tag::outcome) + 3] ^= 1;  // the ticks
       return b;
     },
     replay::stop_kind::diverged, "match 1 ends 2:5 after 14291 ticks, the recording 2:5 after"},
    {"other-display",
     [] {
       bytes b = golden("ega-350");
       b[first(b, replay::tag::display) + 4] = 0xE0;  // 480 rows
       b[first(b, replay::tag::display) + 5] = 0x01;
       return b;
     },
     // Played on the page it names, the keys of the 350-row game lead elsewhere.
     replay::stop_kind::diverged, "the recording"},
    {"poll-for-a-key",
     [] {
       bytes b = golden("two-humans");
       // The tag alone changes, so what the clock record held is now read as further records, and
       // one of them has an unknown type. A file refused by the check is compared by its message
       // only; the stop_kind of this row is then not looked at.
       b[first(b, replay::tag::clock)] = static_cast<std::uint8_t>(replay::tag::poll_key);
       return b;
     },
     replay::stop_kind::diverged, "unknown record type"},
};

class replay_short_file : public ::testing::TestWithParam<short_file> {};

TEST_P(replay_short_file, plays_up_to_where_it_cannot_and_stops_there) {
  const short_file& c = GetParam();
  const bytes b = c.make();
  replay::summary s;
  std::string error;
  if (!replay::check_recording(b, sk::rules_version, s, error)) {
    // A record made unreadable: refused before anything plays.
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    return;
  }
  const replay::fast_result r = replay::play_fast(b, s);
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.stop, c.kind) << r.message;
  EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
  EXPECT_EQ(replay::exit_status(r), 2);
}

INSTANTIATE_TEST_SUITE_P(table, replay_short_file, ::testing::ValuesIn(short_files), case_name<short_file>);

TEST(replay_files, a_page_other_than_the_recordings_stops_the_playback_at_start) {
  const bytes b = golden("ega-350");
  replay::summary s;
  std::string error;
  ASSERT_TRUE(replay::check_recording(b, sk::rules_version, s, error)) << error;
  // The playback is set up by hand here because play_fast takes the page from the recording, as
  // the "other-display" case shows, and the two pages could not differ.
  pc::headless::reset();  // 640 x 480, as a window opened without the recording's geometry
  std::string message;
  replay::playback_options options;
  // The throw carries control out of run_game. std::pair deduces a std::string copy of m, so the
  // type is the one the catch below names.
  options.stop = [](replay::stop_kind kind, const std::string& m) { throw std::pair(kind, m); };
  replay::start_playback(b, s, options);
  try {
    sk::run_game();
    ADD_FAILURE() << "the playback went on";
  } catch (const std::pair<replay::stop_kind, std::string>& stop) {
    EXPECT_EQ(stop.first, replay::stop_kind::diverged);
    message = stop.second;
  }
  // After the try block, so the playback is ended on either path and does not reach into the next
  // test.
  replay::reset();
  EXPECT_EQ(message, "the display is 640 x 480 in 16 colours, the recording was made on 640 x 350 in 16 colours");
}

TEST(replay_files, a_file_cut_off_says_so_on_one_line_and_exits_2) {
  bytes b = golden("two-humans");
  // The same cut as in "no-end-mark", this time through a file on disk and run_fast, to test the
  // printed lines and the exit code.
  b.resize(records(b).back().offset);
  const std::string path = replay_support::temp_path("cut.skr");
  replay_support::write_bytes(path, b);
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_EQ(replay::run_fast(path), 2);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  // Match 1 is whole in the file, so its result is still printed, followed by the match that broke
  // off; the reason goes to stderr.
  EXPECT_NE(out.find("match 1: green 3, blue 5, 1905 ticks, won"), std::string::npos) << out;
  EXPECT_NE(out.find("match 2: stopped in play after 144 ticks"), std::string::npos) << out;
  EXPECT_EQ(err, "sk: " + path + ": the recording ends early, in match 2 at tick 144, with no end mark (it was cut off)\n");
}

}  // namespace
