// SPDX-License-Identifier: GPL-2.0-or-later
// Makes the golden recordings anew (tools/make_golden_recordings.sh runs it): each
// scenario is played live on the headless backend and recorded; the recording is played
// back, and only when the playback gives the live run's scores, ticks and last screen
// are NAME.skr and NAME.expected (what --fast prints for it) written.
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "replay/fast_player.h"
#include "replay/replay_support.h"

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : replay_support::golden_dir();
  int failures = 0;
  for (const replay_support::scenario& s : replay_support::golden_scenarios()) {
    const std::string recording = dir + "/" + s.name + ".skr";
    try {
      const replay_support::run_result live = replay_support::run_live(s, recording, false);
      replay::fast_result fast;
      const replay_support::run_result played = replay_support::run_playback(recording, false, &fast);
      bool same = replay::exit_status(fast) == 0 && played.screen == live.screen && played.matches.size() == live.matches.size();
      for (std::size_t i = 0; same && i < live.matches.size(); ++i) {
        const replay::match_result &a = live.matches[i], &b = played.matches[i];
        same = a.green_score == b.green_score && a.blue_score == b.blue_score && a.ticks == b.ticks &&
               a.over == b.over && (!a.over || a.screen == b.screen);
      }
      if (!same) {
        std::fprintf(stderr, "%s: the playback differs from the live run; nothing written\n", s.name.c_str());
        std::remove(recording.c_str());
        ++failures;
        continue;
      }
      std::ofstream(dir + "/" + s.name + ".expected", std::ios::trunc) << replay::report(fast);
      std::printf("%s: %zu matches, %s\n", s.name.c_str(), live.matches.size(), live.end.c_str());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", s.name.c_str(), e.what());
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
