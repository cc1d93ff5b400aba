// SPDX-License-Identifier: GPL-2.0-or-later
#include "replay/fast_player.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "hosts/headless/headless.h"
#include "options/requested_output.h"
#include "pc/screen_memory.h"
#include "pc/speaker.h"
#include "replay/tap.h"
#include "replay/recording_file.h"
#include "replay/screen_hash.h"
#include "rules/winning_score.h"
#include "shell/flow.h"

namespace replay {
namespace {

// Plays a recording through the real game on a headless machine and turns what happened into a
// result, a printed report and an exit status. play_headless does the work for both play_fast and
// play_watched: it sets up the machine, registers observers that fill in the matches, starts the
// playback and runs the game until it returns or an exception ends it. run_fast goes from loading
// to printing, while print_summary prints what the check of the file found and plays nothing.
constexpr int bad_file = 2;
// The speaker log of the headless machine is emptied this often: a long match with
// sound on would grow it without end.
constexpr std::uint64_t speaker_log_ticks = 4096;

// Thrown by the playback's stop callback to leave the game from whatever depth it is in;
// play_headless catches it and copies both fields to the result.
struct stopped {
  replay::stop_kind kind;
  std::string message;
};

}  // namespace

namespace {

fast_result play_headless(std::vector<std::uint8_t> file, const replay::summary& s,
                          const std::function<void()>& each_tick, const std::function<void()>* at_wait) {
  pc::headless::machine m;
  m.graphics_fail = !s.display.ok;
  // Without a usable display record the machine keeps its own default page.
  if (s.has_display && s.display.ok) {
    m.width = s.display.width;
    m.height = s.display.height;
    m.max_colour = s.display.max_colour;
  }
  pc::headless::reset(m);

  fast_result r;
  std::uint64_t ticks = 0;
  // These hold `r`, `ticks` and `each_tick` by reference, so they must not be called once this
  // function has returned.
  replay::observe({
      [&](const pc::match_settings&) { r.matches.push_back(match_result{}); },
      [&] {
        if (each_tick) each_tick();
        if (++ticks % speaker_log_ticks == 0) pc::headless::clear_speaker_log();
      },
      [&](int green, int blue, std::uint64_t match_ticks) {
        // back() on an empty list is undefined, so an outcome with no match begun is dropped.
        if (r.matches.empty()) return;
        r.matches.back() = match_result{green, blue, match_ticks, true, screen_hash()};
      },
  });
  replay::playback_options options;
  options.pass_time = pc::headless::pass_time;
  options.stop = [](replay::stop_kind kind, const std::string& message) { throw stopped{kind, message}; };
  if (at_wait) {
    options.watching = true;
    options.at_wait = *at_wait;
  }
  replay::start_playback(std::move(file), s, std::move(options));
  // A seek behind: the machine as at its start (the virtual clock runs on, as no one
  // reads it during a playback), the matches counted again.
  const auto rewound = [&] {
    // Clearing the matches keeps those played before the seek from being listed twice. `ticks`
    // runs on, since it just paces the emptying of the speaker log.
    pc::nosound();
    pc::detail::reset_shared_state();
    pc::headless::clear_speaker_log();
    r.matches.clear();
  };

  try {
    r.program_exit_code = replay::run_watched(sk::run_game, rewound);
    // Inside the try, so a stop raised here is caught below like one raised in the game.
    replay::program_ends(replay::end_reason::exit);  // the recording must end here too
    r.message = "the program ended with exit code " + std::to_string(r.program_exit_code);
  } catch (const stopped& st) {
    r.stopped = true;
    r.stop = st.kind;
    r.message = st.message;
  } catch (const pc::headless::program_end& end) {
    r.program_exit_code = end.code;
    r.message = "the program ended with exit code " + std::to_string(end.code);
  }
  // A match the playback stopped in: its scores and ticks so far.
  const replay::progress& w = replay::where();
  if (w.in_match && !r.matches.empty()) r.matches.back().ticks = w.match_ticks;
  // The hash is taken before the reset, while the last page still stands.
  r.screen = screen_hash();
  replay::reset();
  return r;
}

}  // namespace

fast_result play_fast(std::vector<std::uint8_t> file, const replay::summary& s,
                      const std::function<void()>& each_tick) {
  return play_headless(std::move(file), s, each_tick, nullptr);
}

fast_result play_watched(std::vector<std::uint8_t> file, const replay::summary& s,
                         const std::function<void()>& at_wait) {
  return play_headless(std::move(file), s, {}, &at_wait);
}

std::string report(const fast_result& r) {
  std::string out;
  for (std::size_t i = 0; i < r.matches.size(); ++i) {
    const match_result& m = r.matches[i];
    out += "match " + std::to_string(i + 1) + ": ";
    // The scores of a match not over are the game's own; only its ticks are known here.
    if (!m.over) {
      out += "stopped in play after " + std::to_string(m.ticks) + " ticks\n";
      continue;
    }
    out += "green " + std::to_string(m.green_score) + ", blue " + std::to_string(m.blue_score) + ", " +
           std::to_string(m.ticks) + " ticks";
    // A match counts as won when either score has reached winning_score; with both below it, the
    // players left.
    out += std::string(m.green_score < sk::winning_score && m.blue_score < sk::winning_score ? ", left with Escape" : ", won") + ", screen " +
           hash_text(m.screen) + "\n";
  }
  out += "screen " + hash_text(r.screen) + "\n";
  out += "end: " + r.message + "\n";
  return out;
}

int exit_status(const fast_result& r) {
  // A game that ended by itself gives 0 here, whatever its own exit code; that code is in the
  // report's last line.
  if (!r.stopped) return 0;
  return r.stop == replay::stop_kind::ended ? 0 : bad_file;
}

int print_summary(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  replay::summary s;
  std::string error;
  if (!load_recording(path, bytes, s, error)) {
    std::printf("%s: refused\n", path.c_str());
    std::fprintf(stderr, "sk: %s\n", error.c_str());
    return bad_file;
  }
  // Indexed by end_reason, whose values read_event holds to 1 to 5; entry 0 is for a recording
  // without an end mark. A new reason needs its word here.
  static const char* const ends[] = {"none", "exit", "ctrl-break", "signal", "window closed", "display lost"};
  std::printf("%s: end=%s matches=%u polls=%llu records=%llu states=%llu version=%d whole_bytes=%zu\n",
              path.c_str(), s.has_end ? ends[static_cast<int>(s.end)] : ends[0], s.matches,
              static_cast<unsigned long long>(s.polls), static_cast<unsigned long long>(s.records),
              static_cast<unsigned long long>(s.states), s.head.format_version, s.whole_bytes);
  // stdout is buffered, so a failed write may show up no earlier than this flush.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int run_fast(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  replay::summary s;
  std::string error;
  if (!load_recording(path, bytes, s, error)) {
    std::fprintf(stderr, "sk: %s\n", error.c_str());
    return bad_file;
  }
  const fast_result r = play_fast(std::move(bytes), s);
  // Lost output is reported ahead of the playback's own status.
  if (!options::write_requested_output("sk", report(r))) return options::output_lost;
  const int status = exit_status(r);
  if (status != 0) std::fprintf(stderr, "sk: %s: %s\n", path.c_str(), r.message.c_str());
  return status;
}

}  // namespace replay
