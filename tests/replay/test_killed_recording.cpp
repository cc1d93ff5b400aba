// SPDX-License-Identifier: GPL-2.0-or-later
// A recording whose program is killed outright (SIGKILL, a power cut: no exit handler,
// no end mark) loses at most the last 100 ms of play: the run of empty polls is written
// at least that often. The file plays to there and says that it ends early.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "hosts/headless/headless.h"
#include "replay/fast_player.h"
#include "pc/tap_point.h"
#include "replay/recording_file.h"
#include "replay/screen_hash.h"
#include "replay/replay_support.h"
#include "replay/session.h"
#include "rules/rules_version.h"
#include "shell/flow.h"

namespace {

struct killed {};

TEST(killed_recording, loses_at_most_the_last_100_ms) {
  constexpr std::uint64_t most_lost_ms = 100;
  for (const std::uint64_t kill_at_tick : {1500u, 2345u, 5001u}) {
    pc::headless::machine m;
    m.clock_seconds = 4242;
    pc::headless::reset(m);
    // The demonstration at the fastest speed, sound off (the menu's keys 100 ms apart).
    const std::string menu = "233441\r\r\r ";
    for (std::size_t i = 0; i < menu.size(); ++i) pc::headless::key_at(1500 + 100 * i, menu[i]);
    const std::string path = replay_support::temp_path("killed-" + std::to_string(kill_at_tick) + ".skr");
    std::string error;
    ASSERT_TRUE(replay::start_recording(path.c_str(), sk::rules_version, "2.0", error)) << error;
    std::uint64_t ticks = 0;
    std::uint64_t killed_at_ms = 0;
    std::vector<std::uint64_t> tick_ms;  // the virtual time of each tick's end
    replay::observe({{},
                         [&] {
                           tick_ms.push_back(pc::headless::now_ms());
                           if (++ticks == kill_at_tick) {
                             killed_at_ms = pc::headless::now_ms();
                             throw killed{};
                           }
                         },
                         {}});
    EXPECT_THROW(sk::run_game(), killed);
    const std::uint64_t played_match_ticks = replay::where().match_ticks;
    replay::reset();  // the file closed as the kernel closes it: no end mark
    ASSERT_EQ(ticks, kill_at_tick);
    ASSERT_GT(played_match_ticks, 0u);

    std::vector<std::uint8_t> bytes;
    replay::summary s;
    ASSERT_TRUE(replay::load_recording(path, bytes, s, error)) << error;
    const replay::fast_result r = replay::play_fast(std::move(bytes), s);
    EXPECT_EQ(replay::exit_status(r), 2);
    EXPECT_NE(r.message.find("ends early"), std::string::npos) << r.message;
    ASSERT_EQ(r.matches.size(), 1u);
    const std::uint64_t kept = r.matches[0].ticks;
    ASSERT_LE(kept, played_match_ticks);
    // The time of play lost: from the last tick the file keeps to the kill.
    const std::uint64_t lost_ms = killed_at_ms - tick_ms[tick_ms.size() - 1 - (played_match_ticks - kept)];
    EXPECT_LE(lost_ms, most_lost_ms) << "killed at tick " << kill_at_tick << ": " << kept << " of "
                                     << played_match_ticks << " ticks kept";
  }
}

}  // namespace

namespace {

// The program ended (a signal, the close button) inside a wait: the end mark says which
// wait and how far into it, and the playback ends there, on the screen of that moment.
struct wait_end {
  const char* name;
  std::uint16_t wait_ms;  // the first wait of this length after `after_tick`
  std::uint64_t after_tick;
  pc::tap::program_end how;
};

TEST(ended_in_a_wait, the_playback_ends_on_the_screen_of_that_wait) {
  const wait_end cases[] = {
      {"a tick's wait", 1, 700, pc::tap::program_end::signal},
      {"the crash message", 1500, 10, pc::tap::program_end::window_closed},
      {"the pause before the winner", 1000, 10, pc::tap::program_end::signal},
      {"the winner's screen", 2000, 10, pc::tap::program_end::display_lost},
  };
  for (const wait_end& c : cases) {
    SCOPED_TRACE(c.name);
    pc::headless::machine m;
    m.clock_seconds = 4242;
    pc::headless::reset(m);
    const std::string menu = "233441\r\r\r ";
    for (std::size_t i = 0; i < menu.size(); ++i) pc::headless::key_at(1500 + 100 * i, menu[i]);
    const std::string path = replay_support::temp_path(std::string("wait-") + std::to_string(c.wait_ms) + ".skr");
    std::string error;
    ASSERT_TRUE(replay::start_recording(path.c_str(), sk::rules_version, "2.0", error)) << error;
    std::uint64_t ticks = 0;
    std::uint64_t screen = 0;
    replay::observe({{}, [&] { ++ticks; }, {}});
    pc::headless::on_delay([&](std::uint16_t ms) {
      if (ticks < c.after_tick || ms != c.wait_ms || screen != 0) return;
      screen = replay::screen_hash();
      pc::headless::pass_time(ms / 3);  // a third of the way into it
      pc::tap::program_ends(c.how);
      throw killed{};
    });
    EXPECT_THROW(sk::run_game(), killed);
    pc::headless::on_delay({});
    replay::reset();
    ASSERT_NE(screen, 0u) << "no such wait came";

    std::vector<std::uint8_t> bytes;
    replay::summary s;
    ASSERT_TRUE(replay::load_recording(path, bytes, s, error)) << error;
    const replay::fast_result r = replay::play_fast(std::move(bytes), s);
    EXPECT_EQ(replay::exit_status(r), 0) << r.message;
    EXPECT_EQ(r.stop, replay::stop_kind::ended) << r.message;
    EXPECT_EQ(r.screen, screen) << r.message;
  }
}

}  // namespace

namespace {

// The last two records of a recording file.
std::vector<replay::event> last_two_records(const std::vector<std::uint8_t>& bytes) {
  replay::header h;
  std::string error;
  std::vector<replay::event> kept;
  if (!replay::read_header(bytes, sk::rules_version, h, error)) return kept;
  std::size_t pos = h.size;
  replay::event e;
  while (pos < bytes.size() && replay::read_event(bytes, pos, e, error, h.format_version)) {
    kept.push_back(e);
    if (kept.size() > 2) kept.erase(kept.begin());
  }
  return kept;
}

// The display lost under another thread than the game's (the one that shows the frames),
// at any moment of the game's work: the end waits for the game to stand in a wait, so
// the state it hashes is one the playback reaches, and the playback ends there, agreeing.
TEST(ended_from_another_thread, hashes_a_state_the_playback_reaches) {
  for (std::uint64_t attempt = 0; attempt < 24; ++attempt) {
    SCOPED_TRACE(attempt);
    pc::headless::machine m;
    m.clock_seconds = 4242;
    pc::headless::reset(m);
    const std::string menu = "233441\r\r\r ";
    for (std::size_t i = 0; i < menu.size(); ++i) pc::headless::key_at(1500 + 100 * i, menu[i]);
    const std::string path = replay_support::temp_path("elsewhere-" + std::to_string(attempt) + ".skr");
    std::string error;
    ASSERT_TRUE(replay::start_recording(path.c_str(), sk::rules_version, "2.0", error)) << error;
    // The end comes from the other thread once the game is some way into play, while it
    // runs on as fast as it can: mostly in the middle of its work, where a state hashed
    // at once would be one that no playback reaches. Should the other thread not get the
    // processor for a while, the game stands in a wait for it.
    const std::uint64_t at = 1000 + 211 * attempt;
    std::atomic<std::uint64_t> ticks{0};
    std::atomic<bool> ended{false};
    replay::observe({{},
                     [&] {
                       if (ended) throw killed{};
                       ++ticks;
                     },
                     {}});
    pc::headless::on_delay([&](std::uint16_t) {
      if (ticks.load() < at + 2000) return;
      for (int i = 0; i < 10000 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    std::thread elsewhere([&] {
      while (ticks.load() < at) std::this_thread::yield();
      pc::tap::program_ends(pc::tap::program_end::display_lost);
      ended = true;
    });
    EXPECT_THROW(sk::run_game(), killed);
    elsewhere.join();
    pc::headless::on_delay({});
    replay::reset();

    std::vector<std::uint8_t> bytes;
    replay::summary s;
    ASSERT_TRUE(replay::load_recording(path, bytes, s, error)) << error;
    const std::vector<replay::event> last = last_two_records(bytes);
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0].kind, replay::tag::state) << "no state hash before the end mark";
    ASSERT_EQ(last[1].kind, replay::tag::end);
    EXPECT_EQ(last[1].end.reason, replay::end_reason::display_lost);
    const replay::fast_result r = replay::play_fast(std::move(bytes), s);
    EXPECT_EQ(replay::exit_status(r), 0) << r.message;
    EXPECT_EQ(r.stop, replay::stop_kind::ended) << r.message;
  }
}

}  // namespace
