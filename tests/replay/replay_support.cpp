// SPDX-License-Identifier: GPL-2.0-or-later
#include "replay/replay_support.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "replay/session.h"
#include "pc/screen_memory.h"
#include "replay/recording_file.h"
#include "replay/screen_hash.h"
#include "shell/flow.h"
#include "rules/rules_version.h"

namespace replay_support {
namespace {

// The page as a tick left it, a word at a time: cheap enough for every tick of a long
// match (screen_hash, byte by byte, is what --fast prints once).
std::uint64_t tick_screen() {
  const auto& p = pc::detail::page();
  std::uint64_t h = 0xcbf29ce484222325ull;
  const auto* words = reinterpret_cast<const std::uint64_t*>(&p.pixels[0][0]);
  const std::size_t n = sizeof p.pixels / sizeof(std::uint64_t);
  for (std::size_t i = 0; i < n; ++i) h = (h ^ words[i]) * 0x100000001b3ull;
  return h ^ static_cast<std::uint64_t>(pc::detail::text().mode);
}

void watch_matches(run_result& r, bool snapshots) {
  replay::observe({
      [&r](const pc::match_settings&) { r.matches.push_back(replay::match_result{}); },
      [&r, snapshots] {
        if (!snapshots) return;
        r.ticks.push_back({pc::headless::now_ms(), tick_screen(), pc::headless::speaker_log()});
        pc::headless::clear_speaker_log();
      },
      [&r](int green, int blue, std::uint64_t ticks) {
        if (!r.matches.empty()) r.matches.back() = replay::match_result{green, blue, ticks, true, replay::screen_hash()};
        r.last_match_end_ms = pc::headless::now_ms();
      },
  });
}

void type_keys(const std::vector<scripted_key>& keys, std::uint64_t base) {
  for (const scripted_key& k : keys) {
    if (k.ascii == ctrl_break)
      pc::headless::break_at(base + k.at_ms);
    else if (k.ascii == 0)
      pc::headless::extended_key_at(base + k.at_ms, k.scan);
    else
      pc::headless::key_at(base + k.at_ms, k.ascii);
  }
}

run_result play_once(const scenario& s, const std::vector<std::uint64_t>& match_ends, const std::string& record_path,
                     bool snapshots) {
  pc::headless::reset(s.machine);
  type_keys(s.keys, 0);
  for (std::size_t i = 0; i < match_ends.size(); ++i) type_keys(s.after_match[i], match_ends[i]);
  run_result r;
  watch_matches(r, snapshots);
  // A recording ended by Ctrl-Break plays back to the screen the break found.
  std::uint64_t screen_at_break = 0;
  pc::headless::on_break([&screen_at_break] { screen_at_break = replay::screen_hash(); });
  if (!record_path.empty()) {
    std::string error;
    if (!replay::start_recording(record_path.c_str(), sk::rules_version, replay::game_version(), error))
      throw std::runtime_error(record_path + ": " + error);
  }
  try {
    const int code = sk::run_game();
    replay::finish_recording(replay::end_reason::exit);
    r.end = "the program ended with exit code " + std::to_string(code);
  } catch (const pc::headless::program_end& end) {
    if (end.by_break) {
      r.end = "Ctrl-Break";
    } else if (end.keys_ran_out) {
      // Left waiting for a key: as a program killed there.
      replay::finish_recording(replay::end_reason::signal);
      r.end = "no key left to read";
    } else {
      r.end = "the program ended with exit code " + std::to_string(end.code);
    }
  }
  r.screen = r.end == "Ctrl-Break" ? screen_at_break : replay::screen_hash();
  const replay::progress& w = replay::where();
  if (w.in_match && !r.matches.empty()) r.matches.back().ticks = w.match_ticks;
  r.speaker_after = pc::headless::speaker_log();
  replay::reset();
  return r;
}

}  // namespace

run_result run_live(const scenario& s, const std::string& record_path, bool snapshots) {
  // Each group of keys after a match needs the time that match ended.
  std::vector<std::uint64_t> ends;
  for (std::size_t i = 0; i < s.after_match.size(); ++i) {
    const run_result probe = play_once(s, ends, "", false);
    if (probe.matches.size() <= i || !probe.matches[i].over)
      throw std::runtime_error(s.name + ": match " + std::to_string(i + 1) + " does not end");
    ends.push_back(probe.last_match_end_ms);
  }
  return play_once(s, ends, record_path, snapshots);
}

run_result run_playback(const std::string& path, bool snapshots, replay::fast_result* fast) {
  std::vector<std::uint8_t> bytes;
  replay::summary s;
  std::string error;
  if (!replay::load_recording(path, bytes, s, error)) throw std::runtime_error(error);
  run_result r;
  const replay::fast_result f = replay::play_fast(std::move(bytes), s, [&r, snapshots] {
    if (!snapshots) return;
    r.ticks.push_back({pc::headless::now_ms(), tick_screen(), pc::headless::speaker_log()});
    pc::headless::clear_speaker_log();
  });
  r.matches = f.matches;
  r.screen = f.screen;
  r.speaker_after = pc::headless::speaker_log();
  r.end = f.message;
  if (fast) *fast = f;
  return r;
}

namespace {

scripted_key key(std::uint64_t at, int ascii) { return {at, ascii, 0}; }
scripted_key arrow(std::uint64_t at, int scan) { return {at, 0, scan}; }

// Menu keys one every 100 ms from `at`.
void menu_keys(std::vector<scripted_key>& keys, std::uint64_t at, const std::string& text) {
  for (char c : text) {
    keys.push_back(key(at, static_cast<unsigned char>(c)));
    at += 100;
  }
}

}  // namespace

std::vector<scenario> golden_scenarios() {
  std::vector<scenario> all;

  // Two people with every steering key, sound on, the defaults.
  {
    scenario s;
    s.name = "two-humans";
    s.machine.clock_seconds = 1000000;
    menu_keys(s.keys, 2000, " ");
    const scripted_key turns[] = {arrow(0, up), key(0, 'q'), arrow(0, left), key(0, 'A'), arrow(0, down),
                                  key(0, 'x'), arrow(0, right), key(0, 'C'), arrow(0, up), key(0, 'a')};
    std::uint64_t t = 2600;
    for (int i = 0; t < 16000; ++i, t += 330) {
      scripted_key k = turns[i % std::size(turns)];
      k.at_ms = t;
      s.keys.push_back(k);
    }
    // A second match, ended by Ctrl-Break in its second round or so.
    s.after_match.push_back({key(6000, 'n'), key(7000, space), arrow(7400, up), key(7700, 'c'), {11000, ctrl_break, 0}});
    all.push_back(s);
  }
  // The demonstration in the large arena, unbearable obstacles, slowing points, the
  // fastest speed, sound off.
  {
    scenario s;
    s.name = "demo-obstacles";
    s.machine.clock_seconds = 777000;
    menu_keys(s.keys, 1500, "233441\r\r\r ");
    // Then out through the question: the farewell screen.
    s.after_match.push_back({key(3000, 'x'), key(4000, escape), key(4500, 'a')});
    all.push_back(s);
  }
  // The blue player by the computer: a match with sound on, then one with sound off
  // that is left with Escape; the program ended by Ctrl-Break in the menu.
  {
    scenario s;
    s.name = "sound-on-off";
    s.machine.clock_seconds = 424242;
    menu_keys(s.keys, 1500, "\r\r4 ");
    const char green_turns[] = {'q', 'c', 'a', 'x', 'Q', 'C', 'A', 'X'};
    std::uint64_t t = 2300;
    for (int i = 0; t < 8000; ++i, t += 250) s.keys.push_back(key(t, green_turns[i % 8]));
    std::vector<scripted_key> after = {key(3000, 'z'), key(3500, '1'), key(4000, space)};
    for (int i = 0; i < 8; ++i) after.push_back(key(4300 + 250 * static_cast<std::uint64_t>(i), green_turns[i]));
    after.push_back(key(6500, escape));
    // Ctrl-Break in the menu, which shows sound off.
    after.push_back({8000, ctrl_break, 0});
    s.after_match.push_back(after);
    all.push_back(s);
  }
  // The EGA page, 640 x 350: the green player by the computer, the small arena, many
  // obstacles; a second match ended by Ctrl-Break.
  {
    scenario s;
    s.name = "ega-350";
    s.machine.height = 350;
    s.machine.clock_seconds = 86400;
    menu_keys(s.keys, 1500, "\r223 ");
    const int blue_turns[] = {up, left, down, right};
    std::uint64_t t = 2400;
    for (int i = 0; t < 12000; ++i, t += 400) s.keys.push_back(arrow(t, blue_turns[i % 4]));
    s.after_match.push_back({key(3000, 'k'), key(4000, space), arrow(4300, up), {5000, ctrl_break, 0}});
    all.push_back(s);
  }
  return all;
}

std::string golden_dir() { return std::string(SK_SOURCE_DIR) + "/tests/replay/golden"; }

std::vector<std::uint8_t> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string temp_path(const std::string& name) {
  // One folder for the process, removed with everything in it when the process ends.
  struct folder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("sk-replay-tests-" + std::to_string(::getpid()));
    folder() { std::filesystem::create_directories(path); }
    ~folder() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static folder dir;
  static int counter = 0;
  return (dir.path / (std::to_string(++counter) + "-" + name)).string();
}

}  // namespace replay_support
