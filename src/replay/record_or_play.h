// SPDX-License-Identifier: GPL-2.0-or-later
// What sk does with --record and --replay before it runs the game.
#pragma once

#include <cstdint>
#include <string>

namespace replay {

// --record FILE: every answer the game is given goes to FILE as the game goes.
// False and "FILE: reason" when FILE cannot be written.
bool record_to(const std::string& path, std::string& error);

// `record = auto` in sk.conf: the session is recorded into a new file named by the date
// and time in $XDG_DATA_HOME/stezkovka/recordings (or ~/.local/share/...), made if need
// be; only the newest kept_recordings stay. False and a one-line reason when it cannot.
bool start_auto_recording(const char* xdg_data_home, const char* home, std::string& error);

// --replay FILE: the game plays FILE in the real window, at its own pace, with its
// sound. The watching keys (replay/watching.h) change the speed and move about in it;
// Escape ends the program. Where the recording ends the last screen stays until
// Escape or the window is closed (the keys that go back still go back). `first_match`
// (--match N, 0 for none): the playback starts at the first wait of that match.
// `show_position` shows where it is ("match 2, round 3, 1:05, 2x"), in the window's
// title. False and "FILE: what is wrong" for a file that cannot be played.
bool play_in_window(const std::string& path, std::uint32_t first_match, void (*show_position)(const std::string&),
                    std::string& error);
// The game run under the playback of play_in_window: a key that goes back starts it
// again from the first record, unseen up to the target. Returns what the game returns.
int watch_in_window(int (*game)());

// --replay FILE --fast: runs sk-replay (next to sk, or in the library folder of the
// installation) in place of this program. Returns only when it could not, with the
// exit status to end with.
int exec_fast_player(const std::string& path);

}  // namespace replay
