// SPDX-License-Identifier: GPL-2.0-or-later
// What the page's session (page_session.cpp, page_own_way.cpp) asks of the page's
// JavaScript (page_session_library.js over page_recordings.js and page_own_way.js).
// Every call returns at once.
#pragma once

#include <cstdint>

extern "C" {

// What the page holds for the session's start, by kind (page_input): its size in bytes
// with room 0, else copied into `to` (at most `room` bytes) and its size. 0: none.
int sk_js_take(int kind, std::uint8_t* to, int room);
// The next whole records of this session's recording, in order.
void sk_js_recorded(const std::uint8_t* bytes, int size);
// A line for the page's bar about the recording or playback: news (said 0), a fault
// (1), the recording refused, so not played (2), its playback begins (3).
void sk_js_session_said(const char* text, int said);
// The session's end: how it ended (a playback's replay::stop_kind; 9: the game ended by
// itself, where the recording played did too; 10: the game ended, recorded), the hashes
// of the screen and of the state there (as sk-replay reports them), and the exit status.
void sk_js_session_ended(int kind, const char* screen_hash, const char* state_hash, int status);
// The page's rows for the recording played: 480 or 350, as it was made on.
void sk_js_playback_rows(int rows);
// Where a watched playback is, and its speed ("match 2, round 3, 1:05, 2x"): for the
// page's title; said when it changed.
void sk_js_playback_position(const char* text);
// A warning about the player's own settings (one line, as sk.conf's are said).
void sk_js_settings_said(const char* text);
// remember: the kept choices' text (options/kept_state.h) for the next start.
void sk_js_keep(const char* text);

}  // extern "C"

namespace pc::web {

// The kinds of sk_js_take.
enum class page_input : int {
  replay = 1,    // the recording to play: ?replay=NAME.skr, dropped, or opened
  settings = 2,  // the player's own settings, in the lines of sk.conf
  kept = 3,      // what remember kept at the last start
};

}  // namespace pc::web
