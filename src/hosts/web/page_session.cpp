// SPDX-License-Identifier: GPL-2.0-or-later
// The page's session: after the player's own way (page_own_way.cpp), either the
// recording the page was opened with is played back, or this session is recorded, by
// the same recorder and player as the window's. The page has no files: the records go
// to the page's JavaScript, which keeps them in the browser's storage.
#include <emscripten.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/web/backend_state.h"
#include "hosts/web/page_session_js.h"
#include "pc/tap_point.h"
#include "replay/format.h"
#include "replay/recording_file.h"
#include "replay/screen_hash.h"
#include "replay/session.h"
#include "replay/state_hash.h"
#include "rules/rules_version.h"

namespace pc::web {

void own_way_begins(bool playing);

namespace {

enum said : int { news = 0, fault = 1, refused = 2, playback_begins = 3 };

// sk_js_session_ended's kinds when the game ended by itself: played, recorded.
constexpr int played_to_its_end = 9;
constexpr int recorded_to_its_end = 10;
constexpr int bad_file = 2;
// The page's memory is fixed (8 MB, so its views of it stay put); a recording of some
// hours is far below this.
constexpr int page_recording_limit = 2 << 20;

bool playing = false;
bool over = false;  // the session's end is said once, whichever way it comes

void recorded(const std::uint8_t* bytes, std::size_t size) { sk_js_recorded(bytes, static_cast<int>(size)); }

void session_ended(int kind, int status) {
  const std::string screen = replay::hash_text(replay::screen_hash());
  const std::string state = replay::hash_text(replay::state_hash(replay::last_tick_records()));
  sk_js_session_ended(kind, screen.c_str(), state.c_str(), status);
}

// The player cannot go on (or Escape): the page says why and keeps the last screen.
[[noreturn]] void playback_stops(replay::stop_kind kind, const std::string& message) {
  over = true;
  const bool fine = kind == replay::stop_kind::ended || kind == replay::stop_kind::escape;
  const int status = fine ? 0 : bad_file;
  sk_js_session_said(message.c_str(), fine ? news : fault);
  session_ended(static_cast<int>(kind), status);
  replay::reset();  // the page's own keys again; its end below checks nothing more
  end_program(status);
}

std::string position_shown;

// The page's title says where the playback is, when that changed.
void show_position() {
  std::string text = replay::watching::position_text(replay::watched_position(), replay::watched_speed());
  if (text == position_shown) return;
  position_shown = std::move(text);
  sk_js_playback_position(position_shown.c_str());
}

bool start_playback() {
  const int size = sk_js_take(static_cast<int>(page_input::replay), nullptr, 0);
  if (size <= 0) return false;
  if (size > page_recording_limit) {
    sk_js_session_said(("larger (" + std::to_string(size) + " bytes) than the page plays (" +
                        std::to_string(page_recording_limit) + " bytes); the sk program plays it")
                           .c_str(),
                       refused);
    return false;
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  sk_js_take(static_cast<int>(page_input::replay), bytes.data(), size);
  replay::summary s;
  std::string why;
  if (!replay::check_recording(bytes, sk::rules_version, s, why)) {
    // Said on the bar; the page then plays as if it had been opened without it.
    sk_js_session_said(why.c_str(), refused);
    return false;
  }
  if (s.has_display && s.display.ok) sk_js_playback_rows(s.display.height);
  replay::playback_options options;
  options.live_keys = true;  // Escape stops it
  // The watching keys as in the window, but for those that go back: the page's game
  // cannot be thrown through, so they do nothing.
  options.watching = true;
  options.can_rewind = false;
  options.at_wait = show_position;
  options.stop = playback_stops;
  replay::start_playback(std::move(bytes), s, std::move(options));
  sk_js_session_said("", playback_begins);
  return true;
}

void start_recording() {
  std::string why;
  if (!replay::start_recording_into(recorded, sk::rules_version, replay::game_version(), why))
    sk_js_session_said(why.c_str(), fault);
}

}  // namespace

void session_begins() {
  // A playback's page is the recording's: its rows, and its texts (the player sets them).
  const bool has_recording = sk_js_take(static_cast<int>(page_input::replay), nullptr, 0) > 0;
  own_way_begins(has_recording);
  playing = start_playback();
  if (!playing) start_recording();
}

void session_ends(int code) {
  if (over) return;
  over = true;
  // The recording's end mark; a playback checks that the recorded program ended here too
  // (and stops through playback_stops where it did not).
  pc::tap::program_ends(pc::tap::program_end::exit);
  if (playing) {
    const std::string message = "the program ended with exit code " + std::to_string(code);
    sk_js_session_said(message.c_str(), news);
  }
  session_ended(playing ? played_to_its_end : recorded_to_its_end, code);
}

}  // namespace pc::web

extern "C" {

// The page is going away (closed, reloaded, another address): the recording's end mark,
// as the window's close button writes it.
EMSCRIPTEN_KEEPALIVE void sk_web_page_closed() { pc::tap::program_ends(pc::tap::program_end::window_closed); }

}  // extern "C"
