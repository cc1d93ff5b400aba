// SPDX-License-Identifier: GPL-2.0-or-later
// What the page's JavaScript (web_library.js over page.js) does for the backend. Only
// sk_js_wait gives the browser back its event loop (Asyncify unwinds the game's stack
// there and winds it up again when the wait ends); every other call returns at once.
#pragma once

extern "C" {

// delay and getch: sleep until `deadline_ms` (performance.now's clock; below 0: no time
// limit); with `until_key`, a key event, a break or a focus change ends it early too.
void sk_js_wait(double deadline_ms, int until_key);
// time(): the browser's clock, milliseconds since 1970.
double sk_js_date_ms();
// initgraph: 480, or 350 when the page was opened with ?screen=640x350.
int sk_js_screen_rows();
// initgraph: 1 when the page has a canvas to paint on.
int sk_js_canvas_ok();
// The screen changed: paint at the next animation frame.
void sk_js_frame_wanted();
// The speaker: a change at `at_sample` of the audio stream (the worklet renders it).
void sk_js_speaker(double at_sample, int on, int divisor);
// The audio stream's clock: performance.now's time of its sample 0, in ms; below 0 when
// no sound is playing (not started yet, suspended, or no Web Audio).
double sk_js_audio_origin_ms();
// A pause began (1; `hidden`: the page paused itself when it was hidden) or ended (0).
void sk_js_paused(int on, int hidden);
// The program ended with `code`: the last screen stays, the page offers a new start.
void sk_js_program_end(int code);

}  // extern "C"
