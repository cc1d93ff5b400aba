// SPDX-License-Identifier: GPL-2.0-or-later
// Every small edit of every golden recording of the current format: each byte of each
// record one up and one down, each record dropped, records put in between, and the file
// cut at every byte. Each edited file is refused (a line naming the byte, or match and
// tick where the playback stops), or it plays the very game of the original: the same
// matches, scores, ticks and screens, and exit status 0. None plays another game and
// passes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "replay/format.h"
#include "replay/fast_player.h"
#include "rules/rules_version.h"
#include "replay/replay_support.h"

namespace {

using bytes = std::vector<std::uint8_t>;

std::string v2_dir() { return replay_support::golden_dir() + "/v2"; }

std::vector<std::string> golden_names() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(v2_dir()))
    if (entry.path().extension() == ".skr") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct outcome {
  bool loaded = false;
  int status = 0;
  std::string report;
  std::string message;
};

// The report without the recorded reason of the end (Ctrl-Break or a signal: the same
// game either way); where it ended stays in.
std::string game_of(const std::string& report) {
  const std::size_t by = report.find("ended by ");
  if (by == std::string::npos) return report;
  const std::size_t comma = report.find(", ", by);
  return report.substr(0, by) + report.substr(comma == std::string::npos ? report.size() : comma);
}

outcome play(const bytes& file) {
  outcome o;
  replay::summary s;
  std::string error;
  if (!replay::check_recording(file, sk::rules_version, s, error)) {
    o.status = 2;
    o.message = error;
    return o;
  }
  o.loaded = true;
  const replay::fast_result r = replay::play_fast(file, s);
  o.status = replay::exit_status(r);
  o.report = replay::report(r);
  o.message = r.message;
  return o;
}

// The records of a file, as [start, end) byte ranges after the header.
struct span_of {
  std::size_t start, end;
  replay::tag kind;
};
std::vector<span_of> record_spans(const bytes& file, std::size_t& header_size) {
  replay::header h;
  std::string error;
  EXPECT_TRUE(replay::read_header(file, sk::rules_version, h, error)) << error;
  header_size = h.size;
  std::vector<span_of> all;
  std::size_t pos = h.size;
  replay::event e;
  while (pos < file.size()) {
    const std::size_t start = pos;
    if (!replay::read_event(file, pos, e, error, h.format_version)) {
      ADD_FAILURE() << error;
      break;
    }
    all.push_back({start, pos, e.kind});
  }
  return all;
}

class mutation : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    original = replay_support::read_bytes(v2_dir() + "/" + GetParam() + ".skr");
    ASSERT_FALSE(original.empty());
    base = play(original);
    ASSERT_EQ(base.status, 0) << base.message;
    // Play happened: at least one match with ticks.
    ASSERT_NE(base.report.find(" ticks"), std::string::npos) << base.report;
    spans = record_spans(original, header_size);
    ASSERT_GT(spans.size(), 5u);
  }

  // The edited file is refused with a place, or is the same game.
  void judge(const bytes& edited, const std::string& what) {
    ++tried;
    const outcome o = play(edited);
    if (o.status == 0) {
      EXPECT_EQ(game_of(o.report), game_of(base.report)) << what << ": another game, and exit status 0";
      ++same;
      return;
    }
    EXPECT_EQ(o.status, 2) << what;
    const bool named = o.loaded ? (o.message.find("tick") != std::string::npos ||
                                   o.message.find("before the first match") != std::string::npos ||
                                   o.message.find("after match") != std::string::npos)
                                : o.message.find("byte") != std::string::npos ||
                                      o.message.find("header") != std::string::npos;
    EXPECT_TRUE(named) << what << ": " << o.message;
    EXPECT_EQ(o.message.find('\n'), std::string::npos) << what;
  }

  bytes original;
  outcome base;
  std::vector<span_of> spans;
  std::size_t header_size = 0;
  int tried = 0;
  int same = 0;
};

TEST_P(mutation, every_byte_of_every_record_one_up_and_one_down) {
  for (const span_of& r : spans)
    for (std::size_t i = r.start; i < r.end; ++i)
      for (int d : {1, -1}) {
        bytes b = original;
        b[i] = static_cast<std::uint8_t>(b[i] + d);
        judge(b, "byte " + std::to_string(i) + (d > 0 ? " +1" : " -1"));
      }
  // The edits reached the game: most of them are refused.
  EXPECT_LT(same, tried);
}

TEST_P(mutation, every_record_dropped) {
  for (const span_of& r : spans) {
    bytes b = original;
    b.erase(b.begin() + static_cast<std::ptrdiff_t>(r.start), b.begin() + static_cast<std::ptrdiff_t>(r.end));
    judge(b, "record at byte " + std::to_string(r.start) + " dropped");
  }
}

TEST_P(mutation, records_put_in_between) {
  const std::vector<replay::record_bytes> extra = {
      replay::encode_polls(1), replay::encode_poll_key(), replay::encode_key(' ', 0),
      replay::encode_clock(0), replay::encode_end(replay::end_info{}),
      replay::encode_state(replay::state_info{replay::state_point::round_end, 1, 1, 1, 0}),
      replay::encode_choices(pc::kept_choices{{0, 3, 4, 5, 1, 4}})};
  for (const span_of& r : spans)
    for (const auto& x : extra) {
      bytes b = original;
      b.insert(b.begin() + static_cast<std::ptrdiff_t>(r.start), x.bytes, x.bytes + x.size);
      judge(b, "a record of type " + std::to_string(x.bytes[0]) + " put at byte " + std::to_string(r.start));
    }
  for (const auto& x : extra) {
    bytes b = original;
    b.insert(b.end(), x.bytes, x.bytes + x.size);
    judge(b, "a record of type " + std::to_string(x.bytes[0]) + " after the end");
    EXPECT_NE(play(b).status, 0);
  }
}

TEST_P(mutation, cut_at_every_byte) {
  for (std::size_t n = header_size; n < original.size(); ++n) {
    const bytes b(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(n));
    const outcome o = play(b);
    EXPECT_EQ(o.status, 2) << "cut to " << n << " bytes";
    EXPECT_TRUE(o.message.find("cut") != std::string::npos || o.message.find("ends early") != std::string::npos)
        << n << ": " << o.message;
  }
}

INSTANTIATE_TEST_SUITE_P(golden, mutation, ::testing::ValuesIn(golden_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string n = info.param;
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

}  // namespace
