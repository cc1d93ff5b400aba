// SPDX-License-Identifier: GPL-2.0-or-later
// The speaker's way out through SDL audio. The SDL backend opens it once the window is
// up and closes it on the way out; pc::sound / pc::nosound work with or without it.
#pragma once

#include <cstdint>

#include "pc/square_wave.h"

namespace pc::detail {

// Opens the audio device: mono 32-bit float at 48000 Hz, 256-frame blocks (5.3 ms).
// Without a device the game plays on silently and says so once on stderr.
void audio_open();
// Lets the last tone play out (a few tens of milliseconds at most), then closes the
// device. Idempotent; safe if never opened.
void audio_close();
// The Pause key: silent from now on (held), or the game's tone again (let go). A tone cut
// by a pause sounds on after it for what it had left, as the game's time stood still.
void speaker_hold(bool held);
// A watcher of a network game catching up runs the game with no waits: no tone while
// quiet, the game's tone as it stands from the moment it is let go.
void speaker_quiet(bool quiet);
// True while a device takes the game's tones (not with --nosound, nor without a device;
// a rest through a silence counts, for the next tone starts the stream at once): a delay
// then sleeps less far past its deadline, so that a tone is still in time for its block.
bool audio_streaming();
// The same without the play-out: the sound stops where it is (the window was closed).
void audio_close_now();

// For the benchmarks: every change of the speaker as the block that holds it is handed
// to SDL, told from the audio thread.
struct handed_change {
  std::int64_t made_ns;    // wall time of the sound/nosound call
  std::int64_t at_ns;      // the game's time it was placed by
  std::int64_t at_sample;  // the sample of the stream it takes effect at
  std::int64_t handed_ns;  // wall time the block went to SDL
  speaker_state state;
};
using audio_watcher = void (*)(const handed_change&);
void audio_watch(audio_watcher w);  // nullptr: none

// The device as opened, and the stream's corrections so far (samples put in or left
// out in quiet stretches, and where a tone sounded).
struct audio_stats {
  bool open;
  int rate, frames;
  bool clockless;
  std::uint64_t blocks;
  std::uint64_t quiet_in, quiet_out, forced_in, forced_out;
  std::uint64_t rests;  // times the callback slept through a silence
};
audio_stats audio_statistics();

}  // namespace pc::detail
