// SPDX-License-Identifier: GPL-2.0-or-later
// The speaker in the page. sound and nosound note each change with the game's own time
// (pace.h), so a change lands on its sample however late the browser woke the game; the
// audio worklet renders the square wave (audio_render.cpp) a fixed latency behind.
// Until the first key or click the browser allows no sound: the speaker is silent and
// the game's timing is the same.
#include "pc/speaker.h"

#include <emscripten.h>

#include <cmath>
#include <cstdint>

#include "pc/square_wave.h"
#include "pc/stream_clock.h"
#include "hosts/web/backend_state.h"
#include "hosts/web/page_js.h"
#include "pc/tap_point.h"

namespace pc::web {
namespace {

using pc::detail::speaker_state;

// Room for the page to pass a change to the audio thread and for a late wake-up.
constexpr std::int64_t latency_ns = 40'000'000;
// After this long with the speaker silent, the stream's clock is read afresh.
constexpr double quiet_ms = 100.0;
// A stream clock this far off (the tab was hidden, the device stalled) is read afresh at once.
constexpr double stall_ms = 2000.0;

speaker_state game_speaker;
bool streaming = false;
int rate = 48000;
double origin_ms = -1.0;  // performance.now's time of the stream's sample 0
double last_change_ms = -1e9;

std::int64_t to_ns(double ms) { return static_cast<std::int64_t>(std::llround(ms * 1e6)); }

// `s` from `at_ms` on; `was_on`: the speaker sounded until then.
void send(speaker_state s, double at_ms, bool was_on) {
  const double now_origin = sk_js_audio_origin_ms();
  if (now_origin < 0.0) return;  // suspended or gone: silence, as before the first key
  // After a silence the stream's clock may be taken anew: repeating or skipping a little
  // silence is harmless, and it keeps a drifting device from eating the latency.
  const bool quiet = !was_on && at_ms - last_change_ms > quiet_ms;
  if (origin_ms < 0.0 || quiet || std::fabs(now_origin - origin_ms) > stall_ms) origin_ms = now_origin;
  last_change_ms = at_ms;
  // Sample 0 of the stream stands for the origin: a change is heard `latency` after it is
  // made, and never before the stream's start.
  const pc::detail::stream_clock clock{rate, to_ns(origin_ms) - latency_ns, 0};
  std::int64_t at = pc::detail::sample_for(clock, to_ns(at_ms));
  if (at < 0) at = 0;
  sk_js_speaker(static_cast<double>(at), s.on ? 1 : 0, static_cast<int>(s.divisor));
}

void note_change(speaker_state s) {
  if (s == game_speaker) return;
  const bool was_on = game_speaker.on;
  game_speaker = s;
  if (streaming) send(s, game_now_ms(), was_on);
}

}  // namespace

void speaker_hold(bool held) {
  // The game's time stands still in a pause: the silence falls, and the tone comes back,
  // at the real time.
  if (!streaming) return;
  if (held) {
    if (game_speaker.on) send(pc::detail::after_nosound(game_speaker), now_ms(), true);
  } else if (game_speaker.on) {
    send(game_speaker, now_ms(), false);
  }
}

void audio_stream_started(int stream_rate) {
  rate = stream_rate > 0 ? stream_rate : 48000;
  streaming = true;
  origin_ms = -1.0;
  last_change_ms = -1e9;
  // A tone that sounds now comes in at once (after the pause, if one holds it).
  if (game_speaker.on && !pause_on()) send(game_speaker, game_now_ms(), false);
}

}  // namespace pc::web

extern "C" {

// The page's audio stream runs (after the first key or click, or after the tab came back).
EMSCRIPTEN_KEEPALIVE void sk_web_audio_started(int rate) { pc::web::audio_stream_started(rate); }

}  // extern "C"

namespace pc {

void sound(std::uint16_t f) {
  // A playback watched at another pace is silent: a tone at 64x would be noise.
  if (!tap::tones_heard()) return web::note_change(detail::after_nosound(web::game_speaker));
  web::note_change(detail::after_sound(web::game_speaker, f));
}

void nosound() { web::note_change(detail::after_nosound(web::game_speaker)); }

}  // namespace pc
