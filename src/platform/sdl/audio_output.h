// SPDX-License-Identifier: GPL-2.0-or-later
// The speaker's way out through SDL audio. The SDL backend opens it once the window is
// up and closes it on the way out; pc::sound / pc::nosound work with or without it.
#pragma once

namespace pc::detail {

// Opens the audio device: mono 32-bit float at 48000 Hz, 480-frame buffers. Without a
// device the game plays on silently and says so once on stderr.
void audio_open();
// Lets the last tone play out (a few tens of milliseconds at most), then closes the
// device. Idempotent; safe if never opened.
void audio_close();
// The Pause key: silent from now on (held), or the game's tone again (let go). A tone cut
// by a pause sounds on after it for what it had left, as the game's time stood still.
void speaker_hold(bool held);
// The same without the play-out: the sound stops where it is (the window was closed).
void audio_close_now();

}  // namespace pc::detail
